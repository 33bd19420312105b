// The HTML producer (".html", "html4.0"): one HTML5 document, UTF-8, a
// section per page, the text in reading order with its fonts, sizes,
// colours and styles, links, tables as tables and images as files beside
// the page. The target is "<folder>/index.html"; the driver made the
// folder. Settings: 1001 image scale (percent), 1002 links on or off, 1003
// each page as a picture instead of text, 1004 the background colour (a
// platform colour value). The document is written under a new name and
// renamed when it closes whole.
#pragma once

#include <string>

#include "pagemodel/FmtData.h"
#include "pagemodel/ProducerPlugin.h"

namespace engine {

class THtmlProducer final : public CFileItr {
public:
    void GetInfo(void* descriptor) override;
    int32_t Open(const std::u16string* path, int32_t mode) override;
    int32_t GetPage(intptr_t, intptr_t, IErrorSink** sink) override;
    int32_t PutPage(int32_t pageNumber, nsVHPDF::TFmtPage* page, IErrorSink** sink) override;
    int32_t Close() override;
    int32_t SetParam(int32_t code, intptr_t value) override;
    void Release() override;

    // 1003: the pages are wanted as pictures.
    bool WantsPagePictures() const { return m_pagePictures; }

private:
    void WritePage(int32_t pageNumber, const nsVHPDF::TFmtPage& page);
    bool WritePicturePage(int32_t pageNumber);
    void WriteNode(const nsVHPDF::TFmtDataPtr& node);
    void WriteBlock(const nsVHPDF::TFmtElemNode& block);
    void WriteRuns(const nsVHPDF::TFmtNode& line);
    void WriteTable(const nsVHPDF::TFmtTable& table);
    void WriteImage(const nsVHPDF::TFmtShow& image);
    // A new file in the folder holding `bytes`; its name, or empty.
    std::string SaveFile(const std::string& stem, const char* extension, const uint8_t* begin, const uint8_t* end);

    std::string m_target, m_folder, m_title;
    std::string m_body;  // the sections written so far
    std::string m_pagePicture;
    float m_contentLeft = 0;
    int32_t m_page = 0;
    int m_files = 0;
    unsigned m_imageRatio = 100;
    bool m_links = true;
    bool m_pagePictures = false;
    bool m_contentMode = true;
    int m_background = 0xFFFFFF;
    bool m_open = false;
    bool m_failed = false;
};

CFileItr* CreateHtmlProducer();

}  // namespace engine
