// What extraction reads from one PDF page, before any layout decision:
// characters by line, images, drawn paths and links, in page points with
// the origin at the page box's top-left and y downward.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct TRawRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float Width() const { return x1 - x0; }
    float Height() const { return y1 - y0; }
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    void Unite(const TRawRect& r) {
        if (r.x1 < r.x0 || r.y1 < r.y0) return;
        if (x1 < x0 || y1 < y0 || (x0 == 0 && y0 == 0 && x1 == 0 && y1 == 0)) {
            *this = r;
            return;
        }
        x0 = std::min(x0, r.x0), y0 = std::min(y0, r.y0);
        x1 = std::max(x1, r.x1), y1 = std::max(y1, r.y1);
    }
};

struct TRawFont {
    std::string name;  // as the PDF names it ("ABCDEF+Arial-BoldMT")
    bool bold = false;
    bool italic = false;
    bool serif = false;
    bool monospaced = false;
    // Vertical metrics in em, as the font program states them (ascender
    // above the baseline positive, descender below negative); 0 when the
    // font gives none.
    float ascender = 0, descender = 0;
};

struct TRawChar {
    char32_t c = 0;       // never a control character; U+FFFD when unknown
    TRawRect box;
    float size = 0;
    uint32_t rgb = 0;     // 0xRRGGBB
    int font = -1;        // index into TRawPage::fonts
    // Pen position on the baseline; baselineKnown false for characters
    // made without one (hand-built pages).
    float originX = 0, originY = 0;
    bool baselineKnown = false;
    // Underline and strike-through found for the character, as the page
    // model's style bits.
    int32_t decoration = 0;
    // 0xRRGGBB of a fill drawn behind the character as a highlight; -1: none.
    int32_t background = -1;
};

struct TRawLine {
    float dirX = 1, dirY = 0;  // baseline direction, unit length
    TRawRect box;
    std::vector<TRawChar> chars;
};

struct TRawTextBlock {
    TRawRect box;
    std::vector<TRawLine> lines;
};

struct TRawImage {
    TRawRect box;
    uint32_t z = 0;
    uint32_t pixelWidth = 0, pixelHeight = 0;
    std::vector<uint8_t> jpeg;
};

struct TRawSegment {
    bool curve = false;
    // line: start (p[0], p[1]), end (p[6], p[7]); curve: start, c1, c2, end.
    float p[8] = {};
};

struct TRawPath {
    TRawRect box;
    uint32_t z = 0;
    bool closed = false;
    bool stroked = false, filled = false;
    uint32_t strokeRgb = 0, fillRgb = 0;
    float lineWidth = 1;
    bool dashed = false;
    std::vector<TRawSegment> segments;
};

struct TRawLink {
    TRawRect box;
    std::string uri;
    int targetPage = 0;  // 1-based page inside the document; 0 for other links
};

// An entry of the document's outline.
struct TRawOutlineTitle {
    std::u16string title;
    int level = 0;  // 0 for a top-level entry
    bool onPage = false;  // the entry points to this page
};

struct TRawPage {
    float width = 0, height = 0;
    std::vector<TRawFont> fonts;
    std::vector<TRawTextBlock> blocks;  // in the order the page draws them
    std::vector<TRawImage> images;
    std::vector<TRawPath> paths;
    std::vector<TRawLink> links;
    std::vector<TRawOutlineTitle> outline;  // the document's, when it has one
    uint32_t nextZ = 1;  // z-order of the next drawn object
    // Drawn objects left out because the page already carries all it can.
    uint32_t droppedPaths = 0, droppedImages = 0;
    // What could not be read, one reason each (pdf/PageNotes.h); the page is
    // converted without it.
    std::vector<std::string> notes;
};

}  // namespace engine
