// The EPUB producer (".epub", "epub4.0"): an EPUB 3 book (with an EPUB 2
// table of contents for older readers) whose reflowable XHTML chapters
// start at the PDF's top-level outline entries, or every ten pages when it
// has none. Settings: 2009 each page as a picture (no text), 1003 images
// left out, 1002 links, 1006/1007 one text colour, 1004 the background,
// 5010 the cover picture (else the first page's picture), 2004 the
// document information. The book is written under a new name and renamed
// when it closes whole.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/EngineInterfaces.h"
#include "pagemodel/FmtData.h"
#include "pagemodel/ProducerPlugin.h"

namespace engine {

class TEpubProducer final : public CFileItr {
public:
    void GetInfo(void* descriptor) override;
    int32_t Open(const std::u16string* path, int32_t mode) override;
    int32_t GetPage(intptr_t, intptr_t, IErrorSink** sink) override;
    int32_t PutPage(int32_t pageNumber, nsVHPDF::TFmtPage* page, IErrorSink** sink) override;
    int32_t Close() override;
    int32_t SetParam(int32_t code, intptr_t value) override;
    void Release() override;

    // Page pictures are wanted for an image-only book, and for the first
    // page when the cover is to be made from it.
    bool WantsPagePictures() const;

private:
    struct TChapter {
        std::string title;
        std::string body;
        int32_t firstPage = 0;
    };
    struct TResource {
        std::string mediaType;
        std::vector<uint8_t> bytes;
    };

    TChapter& ChapterFor(int32_t pageNumber);
    std::string AddResource(const std::string& stem, const char* extension, const uint8_t* begin, const uint8_t* end);
    void TakeCover(const std::vector<uint8_t>& bytes);
    bool WriteBook(const std::string& path);

    std::string m_target, m_title;
    TPdfDocInfo m_info;
    std::vector<TChapter> m_chapters;
    std::map<std::string, TResource> m_resources;  // by name under images/
    std::string m_cover;                           // resource name, or empty
    std::u16string m_coverPath;
    std::string m_pagePicture;
    int32_t m_pagesWritten = 0;
    bool m_imageOnly = false;
    bool m_ignoreImages = false;
    bool m_links = false;
    bool m_customTextColor = false;
    int m_textColor = 0x808080;
    int m_background = 0xFFFFFF;
    bool m_contentMode = true;
    bool m_open = false;
    bool m_failed = false;
};

CFileItr* CreateEpubProducer();

}  // namespace engine
