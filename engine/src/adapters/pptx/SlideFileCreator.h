// One page as one slide: ppt/slides/slideN.xml, its relationships and its
// pictures in ppt/media. The page's objects keep their drawing order (the
// page model's z-order); text runs that stand next to each other on a line
// share a text box, runs apart (columns, tab stops) get boxes of their own.
#pragma once

#include <string>

#include "adapters/pptx/DeckParts.h"
#include "frame/package/FileCreator.h"
#include "pagemodel/FmtData.h"

namespace engine::pptx {

class CSlideFileCreator : public nsDOCX::CFileCreator {
public:
    // `root` is the package folder; `pagePicture`, when not empty, is a
    // picture file of the whole page, shown instead of its content.
    CSlideFileCreator(const std::string& root, TDeckRecord& deck, const nsVHPDF::TFmtPage& page,
                      const std::string& pagePicture)
        : m_root(root), m_deck(deck), m_page(page), m_pagePicture(pagePicture) {}

    // Writes the slide numbered deck.slideCount + 1 and counts it. False
    // when a file cannot be written (a partial slide is not counted).
    bool WriteSlide();

    void BuildContent(TiXmlDocument& doc) override;

    int ShapeCount() const { return m_shapes; }

private:
    struct TRelation {
        std::string id, type, target;
        bool external = false;
    };
    // A new media part holding `bytes`; its relationship id, or empty.
    std::string AddMedia(const char* extension, const uint8_t* begin, const uint8_t* end);
    std::string AddMediaFile(const std::string& path, const char* extension);
    std::string AddLink(const nsVHPDF::TFmtLinkAttr& link);

    const std::string& m_root;
    TDeckRecord& m_deck;
    const nsVHPDF::TFmtPage& m_page;
    const std::string& m_pagePicture;
    std::vector<TRelation> m_relations;
    bool m_failed = false;
    int m_shapes = 0;

    friend class TSlideBuilder;
};

// The extension a picture of the page model is stored under, or null.
const char* MediaExtension(uint32_t typeCode);

}  // namespace engine::pptx
