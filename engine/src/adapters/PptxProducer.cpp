/*
 * Builds a PowerPoint file from pages in three steps. Open makes a fresh working folder, PutPage
 * writes each page as a slide into it, and Close writes the deck's remaining parts and zips the
 * folder to the target. m_deck carries the slide count and size from slide to slide. m_failed
 * records a failed slide or a stopped run; once set, later pages are skipped and Close produces no
 * file. The working folder is deleted on every Close.
 */
#include "adapters/PptxProducer.h"

#include <stdlib.h>

#include <cstring>
#include <filesystem>

#include "adapters/pptx/SlideFileCreator.h"
#include "com/Log.h"
#include "com/Text.h"
#include "frame/package/ZipFolder.h"

namespace engine {

using namespace nsVHPDF;

void TPptxProducer::GetInfo(void* descriptor) {
    if (!descriptor) return;
    auto& d = *static_cast<TFormatDescriptor*>(descriptor);
    // Zeroing first leaves every copied string null-terminated, since copy adds no terminator and
    // each length is bounded below the field's size.
    std::memset(&d, 0, sizeof d);
    std::u16string(u"powerpoint documents iterator").copy(d.description, 254);
    std::u16string(u".pptx").copy(d.extension, 126);
    std::u16string(u"pptx").copy(d.formatName, 255);
    d.modeMask = 2;
    d.kind = 2;
}

int32_t TPptxProducer::Open(const std::u16string* path, int32_t mode) {
    if (m_open) return kErrState;
    if (mode != 2) return kErrMode;
    if (!path || path->empty()) return -1;
    m_target = ToUtf8(*path);
    std::error_code ec;
    std::string parent = m_workParent;
    // Falls back to the system's temporary folder when no folder was set with code 7001 or the one
    // set is not a directory.
    if (parent.empty() || !std::filesystem::is_directory(parent, ec))
        parent = std::filesystem::temp_directory_path(ec).string();
    std::string work = parent + "/dokumo-pptx-XXXXXX";
    // mkdtemp replaces the trailing XXXXXX in place with a unique name and creates the folder.
    if (!::mkdtemp(work.data())) {
        LogLine("pptx: no working folder in \"%s\"", parent.c_str());
        return -1;
    }
    m_work = work;
    m_deck = pptx::TDeckRecord();
    m_pagePicture.clear();
    m_open = true;
    m_failed = false;
    return 0;
}

int32_t TPptxProducer::GetPage(intptr_t, intptr_t, IErrorSink** sink) {
    if (sink && *sink) (*sink)->Report(kErrMode, 0);
    return kErrMode;
}

int32_t TPptxProducer::PutPage(int32_t pageNumber, TFmtPage* page, IErrorSink** sink) {
    if (!m_open) {
        if (sink && *sink) (*sink)->Report(kErrState, 0);
        return kErrState;
    }
    if (pageNumber < 0) return 1;  // the final call carries no page
    if (!page || m_failed) return 0;
    // Only the first slide fixes the slide size, taken from the geometry's page box when it has a
    // width and otherwise from the page's box.
    if (m_deck.slideCount == 0) {
        const TFmtBox& box = page->geometry.pageBox.width > 0 ? page->geometry.pageBox : page->box;
        m_deck.slideSize = pptx::SlideSizeFor(box.width, box.height);
    }
    // The page picture is used only in page-image mode; in content mode the slide is built from
    // the page's own content.
    const std::string picture = m_contentMode ? std::string() : m_pagePicture;
    pptx::CSlideFileCreator slide(m_work, m_deck, *page, picture);
    if (slide.WriteSlide()) return 1;
    LogLine("pptx: page %d not written into \"%s\"", pageNumber, m_work.c_str());
    m_failed = true;  // a slide list with a hole would not open
    return 0;
}

void TPptxProducer::RemoveWorkFolder() {
    if (m_work.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(m_work, ec);
    m_work.clear();
}

int32_t TPptxProducer::Close() {
    if (!m_open) return 0;
    m_open = false;
    int32_t result = -1;
    // The steps run in order and stop at the first failure; `result` stays -1 unless the zip is
    // written.
    if (m_failed) {
        LogLine("pptx: \"%s\" not finished", m_target.c_str());
    } else if (!pptx::WriteDeckParts(m_work, m_deck)) {
        LogLine("pptx: the parts of \"%s\" not written", m_target.c_str());
    } else if (const int32_t rc = nsDOCX::ZipFolder(m_work, m_target); rc != 0) {
        LogLine("pptx: cannot pack \"%s\": %d", m_target.c_str(), rc);
    } else {
        result = 0;
    }
    RemoveWorkFolder();
    return result;
}

int32_t TPptxProducer::SetParam(int32_t code, intptr_t value) {
    switch (code) {
        case kParamAdapterFlag:  // a stopped run: nothing is kept
            // Marks an open deck as failed so that Close packs nothing; before Open it changes
            // nothing.
            m_failed = m_open;
            return 0;
        case kParamTexts:
            return 0;
        case kParamWorkFolder: {
            const auto* path = reinterpret_cast<const std::u16string*>(value);
            m_workParent = path ? ToUtf8(*path) : std::string();
            return 0;
        }
        case kParamSlideLayout:
            return 0;
        case kParamContentMode:
            m_contentMode = value != 0;
            return 0;
        case kParamPageImage: {
            const auto* path = reinterpret_cast<const std::u16string*>(value);
            m_pagePicture = path ? ToUtf8(*path) : std::string();
            return 0;
        }
        default:
            break;
    }
    // Codes not handled above are accepted only while a deck is open.
    return m_open ? 0 : kErrState;
}

void TPptxProducer::Release() {
    // Closing with m_failed set removes the working folder without writing the target.
    if (m_open) {
        m_failed = true;
        Close();
    }
    delete this;
}

CFileItr* CreatePptxProducer() { return new TPptxProducer; }

}  // namespace engine
