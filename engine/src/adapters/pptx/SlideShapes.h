// DrawingML for the shapes of a slide: positioned text boxes, pictures and
// drawn paths (preset rectangle or line where the path is one, custom
// geometry otherwise). Every shape gets the next id of the slide.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "adapters/pptx/SlideGeometry.h"
#include "frame/xml/TinyXml.h"
#include "pagemodel/FmtData.h"

namespace engine::pptx {

// Runs of one line that stand next to each other, written as one text box.
struct TTextPiece {
    std::vector<const nsVHPDF::TFmtText*> runs;
    std::vector<std::string> linkIds;  // per run: its hyperlink relationship, or empty
    float left = 0, top = 0, right = 0, bottom = 0;
    bool rightToLeft = false;
};

class TShapeTree {
public:
    TShapeTree(nsDOCX::TinyXMLNodeW* spTree, const TPagePlacement& place) : m_tree(spTree), m_place(place) {}

    void AddText(const TTextPiece& piece);
    void AddPicture(const nsVHPDF::TFmtBox& box, const std::string& relationshipId);
    // The picture over the whole slide.
    void AddFullPicture(int64_t cx, int64_t cy, const std::string& relationshipId);
    void AddPath(const nsVHPDF::TFmtPath& path, bool closed);
    // A filled rectangle without outline, or a straight line in `pen`.
    void AddRectangle(float x, float y, float width, float height, const nsVHPDF::TFmtRGB& fill);
    void AddLine(float x0, float y0, float x1, float y1, const nsVHPDF::TFmtPen& pen);

    int ShapeCount() const { return m_nextId - 2; }

private:
    nsDOCX::TinyXMLNodeW* NewShape(const char* kind, const char* name, bool textBox = false);
    int m_nextId = 2;  // 1 is the tree itself
    nsDOCX::TinyXMLNodeW* m_tree;
    const TPagePlacement& m_place;
};

// "RRGGBB".
std::string HexRgb(const nsVHPDF::TFmtRGB& c);

}  // namespace engine::pptx
