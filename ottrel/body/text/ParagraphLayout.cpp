/*
 * Measures and writes the parts of line-by-line paragraph layout: how many spaces fill a gap,
 * which gaps become tab stops, blank paragraphs that stand in for vertical distance, filler text,
 * and the room that floating tables take up in a column. ScanParagraph reads a paragraph's pieces
 * and adds tab stops and the dot-leader flag to the shared CTextLayoutContext. AppendTabList later
 * writes those stops relative to each stop's reference. AppendBlankLines builds exact-height
 * paragraphs through AppendFlowParagraph. TableReserve sums the height of tables that span a
 * column below a given start.
 */
#include "body/text/ParagraphLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "body/text/TextCreator.h"
#include "fonts/FontMetrics.h"
#include "frame/xml/ElementOrder.h"
#include "frame/xml/Units.h"

namespace nsDOCX {
namespace {

using nsVHPDF::TFmtBox;
using nsVHPDF::TFmtText;

// Floating tables: boxes closer than this join; a joined box this close to
// the column's right edge and this close to its left edge spans the column.
constexpr float kTableJoinDistance = 30;
constexpr float kTableRightSlack = 30;
constexpr float kTableLeftSlack = 25;
// Points added to the reserve of each table group that spans the column.
constexpr float kTableReserveExtra = 6;
// Points per unit when counting the distance from the start to a table's top.
constexpr float kBlankLineUnit = 12;

// A page is at most 1584 points high; more blank lines than two pages'
// worth only come from broken coordinates.
constexpr int kMaxBlankLines = 264;

// When the boxes do not meet, the width or height comes out zero or negative; callers test for
// positive sizes.
TFmtBox Intersect(const TFmtBox& a, const TFmtBox& b) {
    TFmtBox r;
    r.x = std::max(a.x, b.x);
    r.y = std::max(a.y, b.y);
    r.width = std::min(a.right(), b.right()) - r.x;
    r.height = std::min(a.bottom(), b.bottom()) - r.y;
    return r;
}

// The result keeps a's other fields, such as its z-order.
TFmtBox Unite(const TFmtBox& a, const TFmtBox& b) {
    TFmtBox r = a;
    r.x = std::min(a.x, b.x);
    r.y = std::min(a.y, b.y);
    r.width = std::max(a.right(), b.right()) - r.x;
    r.height = std::max(a.bottom(), b.bottom()) - r.y;
    return r;
}

// Positive only when the vertical ranges overlap; e.g. 10–30 and 20–50 overlap by 10.
float VerticalOverlap(const TFmtBox& a, const TFmtBox& b) {
    return std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
}

// NaN and infinite positions are dropped, so none enters the ordered set of stops.
void AddTabStop(CTextLayoutContext& context, float position) {
    if (!std::isfinite(position)) return;
    context.tabStops.insert(CTabStop{0, position, context.leftReference});
}

}  // namespace

int SpacesThatFit(std::u16string_view face, float size, float available) {
    // The measuring size is size + 0.25; e.g. 11.3 is measured as 11.55.
    const float measuringSize = (2 * size + 0.5f) / 2;
    const float space = MeasureTextWidth(face, measuringSize, false, false, u" ");
    // A zero or NaN space width, and any count below 1, give 1, so callers always get at least one
    // space. E.g. a 30-point gap with 3.5-point spaces gives trunc(8.57) = 8.
    if (!(space > 0.001f)) return 1;
    const double n = std::trunc(static_cast<double>(available) / space);
    if (!(n >= 1)) return 1;  // also NaN
    // Very large gaps are capped at INT_MAX rather than overflowing the cast.
    return n >= INT_MAX ? INT_MAX : static_cast<int>(n);
}

// Only U+0020 counts here, and empty text is not all spaces.
bool IsAllSpaces(std::u16string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' '; });
}

// True only for text made of dots and spaces with at least one dot: ". ." qualifies, "   " does
// not.
bool IsDotsAndSpaces(std::u16string_view text) {
    bool dot = false;
    for (char16_t c : text) {
        if (c == u'.')
            dot = true;
        else if (c != u' ')
            return false;
    }
    return dot;
}

int CountDots(std::u16string_view text) { return static_cast<int>(std::count(text.begin(), text.end(), u'.')); }

// Null nodes and nodes of any other type give null.
const TFmtText* AsText(const nsVHPDF::TFmtDataPtr& node) {
    if (!node || node->TypeCode() != nsVHPDF::kFmtText) return nullptr;
    return static_cast<const TFmtText*>(node.get());
}

TinyXMLNodeW* AppendFlowParagraph(TinyXMLNodeW* target) {
    return target->Add("w:p")
        ->Attr("w:rsidR", kParagraphRsid)
        ->Attr("w:rsidRDefault", kParagraphRsid)
        ->Attr("w:rsidP", kParagraphRsid);
}

// Without a styled piece the run carries only the font and the width; w:w 100 is a character scale
// of 100 percent.
void AppendTabRun(TinyXMLNodeW* target, const TFmtText* styled) {
    TinyXMLNodeW* run = target->Add("w:r");
    TinyXMLNodeW* rPr = run->Add("w:rPr");
    rPr->Add("w:rFonts")->Attr("w:cs", "Calibri");
    if (styled && styled->attr) {
        WriteStyleElements(rPr, styled->attr->style);
        WriteColor(rPr, *styled->attr);
        WriteShading(rPr, *styled);
    }
    rPr->Add("w:w")->Attr("w:val", "100");
    OrderRunProperties(rPr);
    run->Add("w:tab");
}

void SetFirstLineIndent(TinyXMLNodeW* ind, int32_t twips) {
    // Both attributes are removed first, so only one of them describes the indent. E.g. -360
    // writes hanging 360; widening to 64 bits before negating keeps INT32_MIN from overflowing.
    ind->RemoveAttribute("w:firstLine");
    ind->RemoveAttribute("w:hanging");
    if (twips >= 0)
        ind->Attr("w:firstLine", std::to_string(twips));
    else
        ind->Attr("w:hanging", std::to_string(-static_cast<int64_t>(twips)));
}

// A missing attribute leaves its value at 0, so firstLine 0 with hanging 360 reads back as -360.
int32_t FirstLineIndent(const TiXmlElement& ind) {
    int firstLine = 0, hanging = 0;
    ind.Attribute("w:firstLine", &firstLine);
    ind.Attribute("w:hanging", &hanging);
    return firstLine - hanging;
}

// Each stop is written relative to its reference: position 150 with reference 72 becomes a stop 78
// points in. Stops are written in the set's order, and an empty set writes no w:tabs element.
void AppendTabList(TinyXMLNodeW* pPr, const std::set<CTabStop>& stops) {
    if (stops.empty()) return;
    TinyXMLNodeW* tabs = pPr->Add("w:tabs");
    for (const CTabStop& stop : stops)
        tabs->Add("w:tab")->Attr("w:val", "left")->Attr("w:pos", TwipsText(stop.position - stop.reference));
}

// Only size, style and the two carried attributes are copied from `like`. The space count is held
// between 1 and 4096.
nsVHPDF::TSmartPtr<TFmtText> MakeFillerText(const TFmtText& like, int spaces, float x, float width) {
    auto* attr = new nsVHPDF::TFmtTextAttr();
    if (like.attr) {
        attr->size = like.attr->size;
        attr->style = like.attr->style;
        attr->carried1 = like.attr->carried1;
        attr->carried2 = like.attr->carried2;
    }
    auto* filler = new TFmtText();
    nsVHPDF::TSmartPtr<TFmtText> held(filler);
    filler->attr = nsVHPDF::TFmtTextAttrPtr(attr);
    filler->text.assign(static_cast<size_t>(std::clamp(spaces, 1, 4096)), u' ');
    filler->box.x = x;
    filler->box.y = like.box.y;
    filler->box.width = width;
    filler->box.height = like.box.height;
    filler->positionsX.push_back(static_cast<int32_t>(Twips(x) / 20));
    filler->positionsY.push_back(static_cast<int32_t>(Twips(x + width) / 20));
    return held;
}

// Each paragraph gets its own clone of the template with its own w:line. The last line takes unit
// + rem, so the total is n × unit + rem; e.g. unit 12, rem 5 and n 3 give lines of 12, 12 and 17.
// Returns the first paragraph written, or null.
TinyXMLNodeW* AppendBlankLines(TinyXMLNodeW* target, float unit, float rem, int n, const TinyXMLNodeW* indentation) {
    TinyXMLNodeW templ("w:pPr");
    templ.Add("w:spacing")->Attr("w:before", "0")->Attr("w:after", "0")->Attr("w:lineRule", "exact");
    // The indentation is cloned, so the caller keeps its own node.
    if (indentation) templ.LinkEndChild(indentation->Clone());
    templ.Add("w:rPr");

    auto line = [&](float height) {
        TinyXMLNodeW* p = AppendFlowParagraph(target);
        auto* pPr = static_cast<TinyXMLNodeW*>(templ.Clone());
        static_cast<TinyXMLNodeW*>(pPr->FirstChildElement("w:spacing"))->Attr("w:line", TwipsText(height));
        p->LinkEndChild(pPr);
        return p;
    };
    // A non-finite remainder is treated as 0, so no NaN reaches w:line.
    if (!std::isfinite(rem)) rem = 0;
    n = std::min(n, kMaxBlankLines);
    TinyXMLNodeW* first = nullptr;
    // With n of 0, a positive remainder gives one line of that height; a negative n, or a zero
    // remainder with n of 0, writes nothing.
    if (n > 0) {
        for (int i = 0; i < n; ++i) {
            TinyXMLNodeW* p = line(i + 1 == n ? unit + rem : unit);
            if (!first) first = p;
        }
    } else if (n == 0 && rem > 0) {
        first = line(rem);
    }
    return first;
}

// Adds tab stops to the context for wide gaps and wide space pieces, outside columns. It also sets
// the context's dotLeader flag once more than two dots run across consecutive pieces.
void ScanParagraph(const nsVHPDF::TFmtElemNode& paragraph, CTextLayoutContext& context) {
    const auto& children = paragraph.children;
    int dots = 0;
    float leaderEnd = 0;
    float previousRight = 0;
    bool first = true;
    for (size_t i = 0; i < children.size(); ++i) {
        const TFmtText* piece = AsText(children[i]);
        if (!piece) continue;
        const TFmtText* next = nullptr;
        for (size_t j = i + 1; j < children.size() && !next; ++j) next = AsText(children[j]);
        const float size = piece->attr ? piece->attr->size : 12.0f;
        float width = piece->box.width;

        // A space piece whose box reaches under the next piece is cut back to where that piece
        // starts, so only the visible gap counts. If enough spaces to make a tab fit in it, the
        // stop goes at its end.
        if (IsAllSpaces(piece->text)) {
            if (next && next->box.x < piece->box.right()) width = next->box.x - piece->box.x;
            if (!context.inColumn && SpacesThatFit(kGapFace, size, width) >= kTabMinSpaces)
                AddTabStop(context, piece->box.x + width);
        }
        // Dots add up across consecutive dot pieces: ". ." then "..." reach 5, which marks a
        // leader ending at the next piece's x. Any other piece resets the count.
        if (IsDotsAndSpaces(piece->text)) {
            dots += CountDots(piece->text);
            if (dots > 2) {
                context.dotLeader = true;
                if (next) leaderEnd = next->box.x;
            }
        } else {
            dots = 0;
        }
        // The gap from the previous piece's right edge becomes a stop at this piece's start. This
        // is skipped in columns and once the context's dotLeader is set, which may already have
        // happened in an earlier paragraph.
        if (!first) {
            const float gap = piece->box.x - previousRight;
            if (!context.inColumn && !context.dotLeader && gap > 0 &&
                SpacesThatFit(kGapFace, size, gap) >= kTabMinSpaces)
                AddTabStop(context, piece->box.x);
        }
        // Uses the possibly shortened width, so a space piece's overlap does not hide the next
        // gap.
        previousRight = piece->box.x + width;
        first = false;
    }
    // The leader's end becomes a stop only when the context has no stop yet.
    if (leaderEnd > 0 && context.tabStops.empty()) AddTabStop(context, leaderEnd);
}

float TableReserve(const std::vector<TFmtBox>& tableBoxes, const TFmtBox& column, float start,
                   const TFmtBox& paragraph) {
    // Paragraphs above `start` reserve nothing.
    if (tableBoxes.empty() || paragraph.top() < start) return 0;
    std::vector<TFmtBox> kept;
    for (const TFmtBox& table : tableBoxes) {
        TFmtBox clipped = Intersect(table, column);
        if (clipped.width > 0 && clipped.height > 0) kept.push_back(clipped);
    }
    // Sorting by x lets each group join only boxes to its right.
    std::stable_sort(kept.begin(), kept.end(), [](const TFmtBox& a, const TFmtBox& b) { return a.x < b.x; });
    std::vector<bool> joined(kept.size(), false);
    float reserve = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (joined[i]) continue;
        TFmtBox p = kept[i];
        for (size_t j = i + 1; j < kept.size(); ++j) {
            const TFmtBox& u = kept[j];
            const float distance = u.x - p.right();
            // Only strictly positive gaps under 30 points join, so touching or overlapping boxes
            // stay separate groups.
            if (VerticalOverlap(p, u) > 0 && distance > 0 && distance < kTableJoinDistance) {
                p = Unite(p, u);
                joined[j] = true;
            }
        }
        // E.g. a column from x 50 to 450 and a group from 60 to 440 are 10 short on each side,
        // within both slacks, so the group spans the column and is counted.
        if (column.right() - p.right() < kTableRightSlack && p.x - column.x < kTableLeftSlack) {
            // Each spanning group adds its height, the number of whole 12-point units from `start`
            // to its top, and 6.
            const double lines = std::trunc(std::trunc(static_cast<double>(p.top()) - start) / kBlankLineUnit);
            reserve += p.height + static_cast<float>(lines) + kTableReserveExtra;
        }
    }
    // A non-finite sum reserves nothing.
    return std::isfinite(reserve) ? reserve : 0;
}

}  // namespace nsDOCX
