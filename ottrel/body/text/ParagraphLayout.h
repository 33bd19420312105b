// Paragraph layout building blocks shared by the page visitor, the table
// cell visitor and the text-box writer: space counting, tab stops and tab
// runs, filler pieces, blank lines of exact height, the paragraph scan and
// the vertical reserve of floating tables.
//
// All lengths are points; twips are written as trunc(points x 20 + 0.5).
// Nothing here keeps state of its own; the scan writes into the text layout
// context it is given. Single thread.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "body/text/TextLayoutContext.h"
#include "frame/xml/TinyXml.h"
#include "pagemodel/FmtData.h"

namespace nsDOCX {

// rsid written on every paragraph of the flow.
inline constexpr const char* kParagraphRsid = "005A76FB";

// Measuring face of every gap and tab decision, whatever the piece's font.
inline constexpr const char16_t* kGapFace = u"Calibri";

// More than this many spaces in a gap make a tab stop instead of a filler.
inline constexpr int kTabMinSpaces = 4;

// How many spaces of `face` (neither bold nor italic) at `size` fit in
// `available` points: at least 1; 1 when the space width is unknown.
int SpacesThatFit(std::u16string_view face, float size, float available);

// True for a non-empty text of spaces only.
bool IsAllSpaces(std::u16string_view text);
// True for a text of dots and spaces holding at least one dot.
bool IsDotsAndSpaces(std::u16string_view text);
// Number of '.' in the text.
int CountDots(std::u16string_view text);

// The piece behind a child of a paragraph, or null when the child is no
// text piece.
const nsVHPDF::TFmtText* AsText(const nsVHPDF::TFmtDataPtr& node);

// Appends a `w:p` with the three flow rsids ("w:rsidR", "w:rsidRDefault",
// "w:rsidP") and returns it.
TinyXMLNodeW* AppendFlowParagraph(TinyXMLNodeW* target);

// Appends the tab run: `w:r` { `w:rPr` { `w:rFonts` cs "Calibri", [style,
// colour and shading of `styled` when given], `w:w` 100 }, `w:tab` }.
void AppendTabRun(TinyXMLNodeW* target, const nsVHPDF::TFmtText* styled);

// The first-line indent of a `w:ind` in twips: "w:firstLine" when not
// negative, else "w:hanging" with the amount (the schema has no negative
// first line).
void SetFirstLineIndent(TinyXMLNodeW* ind, int32_t twips);
int32_t FirstLineIndent(const TiXmlElement& ind);

// Appends `w:tabs` with one left `w:tab` per stop, ascending; nothing for
// an empty set.
void AppendTabList(TinyXMLNodeW* pPr, const std::set<CTabStop>& stops);

// A new filler piece: `spaces` spaces (at least 1) in a new default
// attribute record that copies `like`'s size and style flags (with the two
// carried values after them), box x = `x`, y and height of `like`, width
// `width`; one value appended to each position vector (x and x + width).
nsVHPDF::TSmartPtr<nsVHPDF::TFmtText> MakeFillerText(const nsVHPDF::TFmtText& like, int spaces, float x,
                                                     float width);

// Blank lines of exact height: n paragraphs of `unit` points, the last one
// `unit + rem`; when n is 0 and rem > 0 one paragraph of `rem`. Each gets
// `w:pPr` { `w:spacing` before/after 0, line, exact; a copy of
// `indentation` when given; `w:rPr` }. Returns the first paragraph written
// (null when none).
TinyXMLNodeW* AppendBlankLines(TinyXMLNodeW* target, float unit, float rem, int n,
                               const TinyXMLNodeW* indentation);

// The paragraph scan: tab stops for wide all-space pieces and wide gaps,
// and the dot-leader flag. The context's in-column flag and left reference
// must be set first. Tab stops are added to `context.tabStops`.
void ScanParagraph(const nsVHPDF::TFmtElemNode& paragraph, CTextLayoutContext& context);

// Vertical room taken by floating tables that span `column` between
// `start` and the paragraph: 0 when there are no tables or the paragraph
// starts above `start`.
float TableReserve(const std::vector<nsVHPDF::TFmtBox>& tableBoxes, const nsVHPDF::TFmtBox& column, float start,
                   const nsVHPDF::TFmtBox& paragraph);

}  // namespace nsDOCX
