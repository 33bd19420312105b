// Layout: a TRawPage into the page model a producer receives. Runs in fixed
// stages, each reading one level and producing the next:
//   group  - characters of a line into runs of one font, size, colour, style
//            and link (TTextRun);
//   order  - lines into flowing blocks in reading order (LineArrange.h:
//            lines of one baseline joined, text columns as column groups),
//            rotated text and text over pictures into the floating layer;
//   build  - TFmtPage: blocks (type 4) of paragraphs (type 3, one per line)
//            of TFmtText pieces, column groups (type 2) of columns (type 1)
//            of blocks; the floating layer (images, drawn paths,
//            text boxes) as the page's sub-element, floating text as the
//            sub-element of the block it reads before; page and content box;
//   paragraphs - (between order and build) lines of a block that read as
//            one paragraph, with alignment, indents, pitch, heading level
//            and list marker (Paragraphs.h), carried by the model's lines.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "layout/AlignedTables.h"
#include "layout/Decorations.h"
#include "layout/FontName.h"
#include "layout/LineGeometry.h"
#include "layout/PageScale.h"
#include "layout/Paragraphs.h"
#include "layout/RawPage.h"
#include "layout/RightToLeft.h"
#include "layout/RuledTables.h"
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
    // Drawn paths a page keeps once tables and decorations took theirs: each
    // is a positioned shape in the output, and word processors take minutes
    // to open pages with thousands of them (dense plots).
    size_t maxShapes = 400;

    // Two lines share a baseline when they overlap vertically by this share
    // of the smaller line's height.
    float sameLineOverlap = 0.5f;
    // Lines on one baseline may overlap in x by this much (em) and still merge.
    float sameLineXSlackEm = 0.2f;
    // Merged pieces further apart than this (em) get a space piece between.
    float pieceSpaceEm = 0.15f;
    // A block is a text column's part only with at least this many lines,
    int columnMinLines = 3;
    // at least this share of the page width,
    float columnMinWidthShare = 0.2f;
    // and this share of its lines filling `columnFullLine` of its width.
    float columnFillShare = 0.5f;
    // Share of a block's width a line must fill to count as a full line.
    float columnFullLine = 0.8f;
    // Smallest gap between side-by-side column blocks, em of their text.
    float gutterMinEm = 0.5f;

    // Settings of the stages with a struct of their own.
    TPageScaleSettings pageScale;
    TLineGeometrySettings lineGeometry;
    TRuledTableSettings ruledTables;  // `enabled` off: no table of any kind
    TAlignedTableSettings alignedTables;
    TRightToLeftSettings rightToLeft;
    TDecorationSettings decorations;
    // Blocks starting above the flow's bottom go to the floating layer, when
    // they start more than `flowTolerance` (points) above it.
    bool flowSettle = true;
    float flowTolerance = 2.0f;
    // Floating text (rotated, over pictures, settled out of the flow) is
    // held by the flow block it reads before, the first whose top lies
    // below the text's top (the last block for text below them all), so a
    // producer anchors its text box there and it reads in its place rather
    // than ahead of the page.
    bool anchorFloatingText = true;
    TParagraphSettings paragraphs;
};

// One run of a line: consecutive characters sharing font, size, colour,
// style and link.
struct TTextRun {
    TRawRect box;
    std::u16string text;
    std::string family;
    bool serif = false, monospaced = false;  // of the face, for a substitute
    float size = 0;
    int32_t style = 0;
    uint32_t rgb = 0;
    int link = -1;  // index into TRawPage::links
    int32_t background = -1;  // highlight 0xRRGGBB; -1: none
    bool rightToLeft = false;
    std::vector<int32_t> charLeft, charTop;  // twentieths of a point
};

struct TTextLine {
    TRawRect box;
    float baseline = 0;  // y of the baseline (the box's bottom when unknown)
    bool rightToLeft = false;
    float dirX = 1, dirY = 0;
    std::vector<TTextRun> runs;
    uint32_t z = 0;
    int paragraph = -1;     // index into TOrderedPage::paragraphs on a paragraph's first line
    uint8_t lineEnd = 0;    // how the line continues (nsVHPDF::kLineEndsParagraph...)
};

// A paragraph of the flow as the stage "paragraphs" measured it (see
// TFmtParaFormat): its first line holds its index, each line how it ends.
struct TParagraphShape {
    size_t count = 1;  // lines, which may run on into the next blocks of a column
    int32_t alignment = 0;
    float left = 0, right = 0, firstLeft = 0;
    float pitch = 0;
    int headingLevel = 0;
    int markerLength = 0;
};

struct TTextBlock {
    TRawRect box;
    std::vector<TTextLine> lines;
    int group = -1;  // index of its column group; -1 in the full-width flow
    int column = 0;  // column inside the group, left to right
};

struct TOrderedPage {
    std::vector<TTextBlock> flow;       // reading order
    std::vector<TTextLine> floating;    // rotated and figure text
    std::vector<TRuledTable> tables;    // on the floating layer
    std::vector<TParagraphShape> paragraphs;  // of the flow's lines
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

// Told the page's dump after each stage of LayOutPage: "extract", "scale",
// "line-geometry", "keep-on-page", "right-to-left", "tables", "decorations"
// (the raw page), "order", "settle", "paragraphs" (the reading order),
// "model".
using TStageObserver = std::function<void(const char* stage, const std::string& dump)>;

// All stages.
nsVHPDF::TSmartPtr<nsVHPDF::TFmtPage> LayOutPage(TRawPage& raw, const TLayoutSettings& settings = {},
                                                 const TStageObserver& observer = {});

// An empty page of the given size (a page that could not be read).
nsVHPDF::TSmartPtr<nsVHPDF::TFmtPage> EmptyPage(float width, float height);

// The text of a page model in reading order: pieces of a paragraph joined,
// one line per paragraph; the floating layer's text boxes after the flow.
std::u16string PageText(const nsVHPDF::TFmtPage& page);

// Canonical dump of a page tree: one line per object, kind, box to 0.1 pt,
// key attributes and text. Stable for tests and bug reports.
std::string DumpPage(const nsVHPDF::TFmtPage& page);

}  // namespace engine
