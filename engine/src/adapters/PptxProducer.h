// The PowerPoint producer (".pptx", "pptx"): one slide per page, the slide
// size the first page's (pages of other sizes are scaled to fit, centred),
// text as positioned text boxes with their fonts, sizes, colours and
// styles, pictures as media parts at their places, drawn paths as shapes.
// Code 111 asks for this slide layout and is accepted before and after
// Open. Slides are written into a working folder as pages come; Close adds
// the fixed parts and packs the folder under a new name that is renamed
// over the target only when complete.
#pragma once

#include <string>

#include "adapters/pptx/DeckParts.h"
#include "pagemodel/FmtData.h"
#include "pagemodel/ProducerPlugin.h"

namespace engine {

inline constexpr int32_t kParamSlideLayout = 111;  // no value

class TPptxProducer final : public CFileItr {
public:
    void GetInfo(void* descriptor) override;
    int32_t Open(const std::u16string* path, int32_t mode) override;
    int32_t GetPage(intptr_t, intptr_t, IErrorSink** sink) override;
    int32_t PutPage(int32_t pageNumber, nsVHPDF::TFmtPage* page, IErrorSink** sink) override;
    int32_t Close() override;
    int32_t SetParam(int32_t code, intptr_t value) override;
    void Release() override;

private:
    void RemoveWorkFolder();

    std::string m_target;
    std::string m_work;         // the package's folder tree while it is written
    std::string m_workParent;   // where working folders go (code 7001), or the system's
    std::string m_pagePicture;  // page-image mode: the picture of the next page
    bool m_contentMode = true;
    pptx::TDeckRecord m_deck;
    bool m_open = false;
    bool m_failed = false;
};

CFileItr* CreatePptxProducer();

}  // namespace engine
