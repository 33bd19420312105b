// Layout: a TRawPage into the page model a producer receives. Runs in fixed
// stages, each reading one level and producing the next:
//   group  - characters of a line into runs of one font, size, colour, style
//            and link (TTextRun);
//   order  - lines into flowing blocks in reading order, rotated text and
//            text over pictures into the floating layer;
//   build  - TFmtPage: blocks (type 4) of paragraphs (type 3, one per line)
//            of TFmtText pieces; the floating layer (images, drawn paths,
//            text boxes) as the page's sub-element; page and content box.
#pragma once

#include <string>
#include <vector>

#include "layout/FontName.h"
#include "layout/RawPage.h"
#include "pagemodel/FmtData.h"

namespace engine {

// Layout thresholds, one place.
struct TLayoutSettings {
    // A line whose baseline leans more than this (sine of the angle) is
    // rotated text.
    float rotatedLineSine = 0.02f;
    // Sizes closer than this (points) belong to one run.
    float sizeTolerance = 0.05f;
    // A line is figure text when this share of its box lies inside a picture.
    float figureTextCover = 0.8f;
    // Smallest extent of a drawn path's box, so rules have a height.
    float minPathExtent = 0.75f;
};

// One run of a line: consecutive characters sharing font, size, colour,
// style and link.
struct TTextRun {
    TRawRect box;
    std::u16string text;
    std::string family;
    float size = 0;
    int32_t style = 0;
    uint32_t rgb = 0;
    int link = -1;  // index into TRawPage::links
    std::vector<int32_t> charLeft, charTop;  // twentieths of a point
};

struct TTextLine {
    TRawRect box;
    float dirX = 1, dirY = 0;
    std::vector<TTextRun> runs;
    uint32_t z = 0;
};

struct TTextBlock {
    TRawRect box;
    std::vector<TTextLine> lines;
};

struct TOrderedPage {
    std::vector<TTextBlock> flow;       // reading order
    std::vector<TTextLine> floating;    // rotated and figure text
};

// Stage "group": one raw line into runs.
// faces[i] is the cleaned face of page.fonts[i].
TTextLine GroupLine(const TRawLine& line, const TRawPage& page, const std::vector<TFontFace>& faces,
                    const TLayoutSettings& settings);
// Stage "order".
TOrderedPage OrderPage(TRawPage& page, const TLayoutSettings& settings);
// Stage "build".
nsVHPDF::TSmartPtr<nsVHPDF::TFmtPage> BuildPage(const TRawPage& raw, const TOrderedPage& ordered,
                                                const TLayoutSettings& settings);

// All stages.
nsVHPDF::TSmartPtr<nsVHPDF::TFmtPage> LayOutPage(TRawPage& raw, const TLayoutSettings& settings = {});

// An empty page of the given size (a page that could not be read).
nsVHPDF::TSmartPtr<nsVHPDF::TFmtPage> EmptyPage(float width, float height);

// The text of a page model in reading order: pieces of a paragraph joined,
// one line per paragraph; the floating layer's text boxes after the flow.
std::u16string PageText(const nsVHPDF::TFmtPage& page);

// Canonical dump of a page tree: one line per object, kind, box to 0.1 pt,
// key attributes and text. Stable for tests and bug reports.
std::string DumpPage(const nsVHPDF::TFmtPage& page);

}  // namespace engine
