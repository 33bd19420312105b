/*
 * Writes the contents of one table cell as WordprocessingML paragraphs. BeginCell sets the cell
 * box, the vertical position at its top and the left edge used to measure gaps. Visit then routes
 * each node: elements to VisitElement, paragraphs to VisitParagraph with an exact line height
 * measured from the previous paragraph's bottom, text pieces to the run creators with a space
 * filler before any gap, images to the shared PageImageList, and drawn paths to m_paths until
 * Flush writes them into the current paragraph. VisitChildren merges neighbouring paragraphs on
 * one line through JoinSameLine. The visitor is one static instance, so its line height and
 * pending paths carry across cells.
 */
#include "CellNodeVisitor.h"

#include <algorithm>
#include <cmath>

#include "ImageCreator.h"
#include "body/FloatingLists.h"
#include "body/text/ParagraphLayout.h"
#include "body/text/TextLayoutContext.h"
#include "fonts/FontMetrics.h"
#include "frame/xml/Units.h"

namespace nsDOCX {

using namespace nsVHPDF;

namespace {

// Gaps above a cell paragraph of more than this become a spacer paragraph
// in whole 12-point lines.
constexpr float kSpacerThreshold = 12;
// Spacer heights are whole multiples of this; for example, 30 points above a paragraph give a
// 24-point spacer.
constexpr float kLineUnit = 12;
// Two paragraphs whose bottoms differ by less than this share of the font
// size sit on one line.
constexpr float kSameLineShare = 0.8f;
// A gap between pieces narrower than this is no gap.
constexpr float kMinGap = 1;

// Polylines and polygons are the drawn paths held until Flush.
bool IsPath(uint32_t code) { return code == kFmtPolyline || code == kFmtPolygon; }

// Null for an empty node, for other kinds, and for element nodes whose elementType is not a
// paragraph.
const TFmtElemNode* AsParagraph(const TFmtDataPtr& node) {
    if (!node || node->TypeCode() != kFmtElemNode) return nullptr;
    const auto* e = static_cast<const TFmtElemNode*>(node.get());
    return e->elementType == kElemParagraph ? e : nullptr;
}

// Spaces of the measuring face at the piece's size, with its bold and
// italic flags, that fit `available` points (at least 1).
int CellSpacesThatFit(const TFmtText& piece, float available) {
    // A piece without attributes is measured as 12-point, upright and regular.
    const float size = piece.attr ? piece.attr->size : 12.0f;
    const int32_t style = piece.attr ? piece.attr->style : 0;
    // (2*size+0.5)/2 is size + 0.25; for example, a 10-point piece is measured at 10.25.
    const float measuringSize = (2 * size + 0.5f) / 2;
    const float space = MeasureTextWidth(kGapFace, measuringSize, (style & kStyleBold) != 0,
                                         (style & kStyleItalic) != 0, u" ");
    // A non-positive or NaN space width gives 1 and is never divided by.
    if (!(space > 0.001f)) return 1;
    // Example: a 25-point gap and 3-point spaces give trunc(8.33) = 8. A NaN or sub-one result
    // gives 1, and the count is capped at 4096.
    const double n = std::trunc(static_cast<double>(available) / space);
    if (!(n >= 1)) return 1;
    return n > 4096 ? 4096 : static_cast<int>(n);
}

// An empty flowing paragraph made lineHeight points tall by exact line spacing; used for spacers
// and empty cells.
TinyXMLNodeW* AppendSpacingParagraph(TinyXMLNodeW* target, float lineHeight) {
    TinyXMLNodeW* p = AppendFlowParagraph(target);
    p->Add("w:pPr")->Add("w:spacing")->Attr("w:line", TwipsText(lineHeight))->Attr("w:lineRule", "exact");
    return p;
}

}  // namespace

// Joins when b's bottom is less than 0.8 of its first piece's size below a's, with any amount
// above passing, when the two do not overlap horizontally and their tops differ. Example: with
// 10-point text, bottoms at 100 and 105 give 5 < 8, so the pair is joined. A NaN difference fails.
TSmartPtr<TFmtElemNode> JoinSameLine(const TFmtDataPtr& a, const TFmtDataPtr& b) {
    const TFmtElemNode* pa = AsParagraph(a);
    const TFmtElemNode* pb = AsParagraph(b);
    if (!pa || !pb || pb->children.empty()) return {};
    const TFmtText* first = AsText(pb->children.front());
    if (!first || first->text.empty()) return {};
    const float size = first->attr ? first->attr->size : 12.0f;
    const TFmtBox& A = pa->box;
    const TFmtBox& B = pb->box;
    if (!(B.bottom() - A.bottom() < kSameLineShare * size)) return {};
    const bool bRight = B.x >= A.right();
    const bool bLeft = B.right() <= A.x;
    if (!bRight && !bLeft) return {};
    if (A.y == B.y) return {};  // equal tops: both stay as they are

    // The left paragraph supplies type, sub-element and box; its children come first, then the
    // right one's. The width spans from the left x to the right edge: x 50 and right edge 200 give
    // 150.
    const TFmtElemNode* left = bRight ? pa : pb;
    const TFmtElemNode* right = bRight ? pb : pa;
    TSmartPtr<TFmtElemNode> joined(new TFmtElemNode);
    joined->elementType = left->elementType;
    joined->subElement = left->subElement;
    joined->box = left->box;
    joined->box.x = left->box.x;
    joined->box.width = right->box.right() - left->box.x;
    // The box runs from the higher top to the bottom of whichever paragraph starts lower.
    joined->box.y = std::min(A.y, B.y);
    const float bottom = A.y > B.y ? A.bottom() : B.bottom();
    joined->box.height = bottom - joined->box.y;
    joined->children = left->children;
    joined->children.insert(joined->children.end(), right->children.begin(), right->children.end());
    return joined;
}

CCellNodeVisitor& CCellNodeVisitor::Instance() {
    static CCellNodeVisitor visitor;
    return visitor;
}

// The first gap is measured from the cell's left edge; m_firstText is cleared here and set again
// by VisitChildren for a leading text piece.
void CCellNodeVisitor::BeginCell(const TFmtBox& cellBox) {
    m_cellBox = cellBox;
    m_verticalPosition = cellBox.y;
    m_firstText = false;
    m_previousRightEdge = cellBox.x;
}

// Images are not written where they are met: they go to the shared list, which the page visitor's
// Flush places.
bool CCellNodeVisitor::Visit(const TFmtDataPtr& node, int level, TinyXMLNodeW* target) {
    if (!node) return false;
    const uint32_t code = node->TypeCode();
    if (code == kFmtText) return VisitTextPiece(node, target);
    if (code == kFmtElemNode || code == kFmtPage)
        return VisitElement(static_cast<const TFmtElemNode&>(*node), level, target);
    if (IsImageCode(code)) {
        PageImageList().push_back(node);  // placed on the page by its next Flush
        return true;
    }
    // Paths wait in m_paths until Flush, which VisitParagraph calls once the paragraph's content
    // is written, so they are anchored in that paragraph.
    if (IsPath(code)) m_paths.push_back(node);
    return true;  // tables and other kinds are not written in cells
}

bool CCellNodeVisitor::VisitTextPiece(const TFmtDataPtr& node, TinyXMLNodeW* target) {
    const auto& piece = static_cast<const TFmtText&>(*node);
    // A piece met outside a paragraph (directly in a block, say) still
    // needs one: runs cannot stand in the cell itself.
    if (target && std::string(target->Value()) == "w:tc") {
        // The last child is reused when it is already a w:p; otherwise an empty spacing paragraph
        // is appended first.
        TiXmlNode* last = target->LastChild();
        if (!last || !last->ToElement() || std::string(last->Value()) != "w:p") AppendEmptyParagraph(target);
        target = static_cast<TinyXMLNodeW*>(target->LastChild()->ToElement());
    }
    int mode = kModeFlowing;
    const float gap = piece.box.x - m_previousRightEdge;
    // There is no filler before the first text piece of a child list, nor for gaps of 1 point or
    // less; a count under kTabMinSpaces becomes one space.
    if (!m_firstText && gap > kMinGap) {
        int n = CellSpacesThatFit(piece, gap);
        if (n < kTabMinSpaces) n = 1;
        TFmtDataPtr filler(MakeFillerText(piece, n, m_previousRightEdge, gap));
        CreateObject(filler, &mode, target);
    }
    m_firstText = false;
    const bool written = CreateObject(node, &mode, target);
    // The right edge is kept for the next gap even when the write failed.
    m_previousRightEdge = piece.box.right();
    return written;
}

// The list is swapped out, so m_paths is empty before any path is written; the mode argument is
// ignored, and only the last path's result is returned.
bool CCellNodeVisitor::Flush(TinyXMLNodeW* target, int*) {
    bool result = true;
    std::vector<TFmtDataPtr> paths;
    paths.swap(m_paths);
    for (const TFmtDataPtr& path : paths) {
        int mode = kModeFlowing;
        result = CreateObject(path, &mode, target);
    }
    return result;
}

// False only for an empty list; the results of the visits are ignored. m_firstText is reset for
// each child and is true only for a leading text piece, and a joined pair is visited as one
// paragraph with both originals skipped.
bool CCellNodeVisitor::VisitChildren(const std::vector<TFmtDataPtr>& children, int, int level,
                                     TinyXMLNodeW* target) {
    if (children.empty()) return false;
    for (size_t i = 0; i < children.size(); ++i) {
        m_firstText = i == 0 && AsText(children[i]) != nullptr;
        if (i + 1 < children.size()) {
            if (TSmartPtr<TFmtElemNode> joined = JoinSameLine(children[i], children[i + 1])) {
                Visit(TFmtDataPtr(joined), level, target);
                ++i;
                continue;
            }
        }
        Visit(children[i], level, target);
    }
    return true;
}

bool CCellNodeVisitor::VisitElement(const TFmtElemNode& element, int level, TinyXMLNodeW* target) {
    // An element without children still yields an empty paragraph and is then visited as usual.
    if (element.children.empty()) AppendEmptyParagraph(target);
    // Saved and restored, so the type holds only while this element's content is visited.
    const int previousType = m_elementType;
    m_elementType = element.elementType;
    bool result;
    if (element.elementType == kElemBlock) {
        // Each block restarts the vertical position at the cell's top, so its first paragraph's
        // spacing is measured from there.
        m_verticalPosition = m_cellBox.y;
        result = VisitContent(element, level, target);
    } else if (element.elementType == kElemParagraph) {
        result = VisitParagraph(element, level, target);
    } else {
        result = VisitContent(element, level, target);
    }
    m_elementType = previousType;
    return result;
}

bool CCellNodeVisitor::VisitParagraph(const TFmtElemNode& paragraph, int level, TinyXMLNodeW* target) {
    const TFmtBox& P = paragraph.box;
    // The paragraph's box is set in the shared text layout context before its content is written.
    CTextLayoutContext::Instance().lineBox = P;
    const float line = P.bottom() - m_verticalPosition;
    const float above = line - P.height;
    if (above > kSpacerThreshold) {
        const float spacer = std::floor(std::trunc(above) / kLineUnit) * kLineUnit;
        AppendSpacingParagraph(target, spacer);
        m_lineHeight = P.height + (above - spacer);
    } else {
        m_lineHeight = line;
    }
    // A paragraph reaching above the one before it still needs a line to
    // stand on.
    if (!(m_lineHeight > 0)) m_lineHeight = P.height > 0 ? P.height : kLineUnit;

    // Built detached and linked only after its content and paths, so it follows any spacer already
    // appended to the target.
    auto* p = new TinyXMLNodeW("w:p");
    p->Attr("w:rsidR", kParagraphRsid)->Attr("w:rsidRDefault", kParagraphRsid)->Attr("w:rsidP", kParagraphRsid);
    AppendParagraphProperties(p, P);
    const bool result = VisitContent(paragraph, level + 1, p);
    int mode = kModeFlowing;
    Flush(p, &mode);
    target->LinkEndChild(p);
    // The next paragraph's spacing is measured from this bottom.
    m_verticalPosition = P.bottom();
    return result;
}

void CCellNodeVisitor::AppendParagraphProperties(TinyXMLNodeW* p, const TFmtBox& paragraph) const {
    TinyXMLNodeW* pPr = p->Add("w:pPr");
    pPr->Add("w:spacing")
        ->Attr("w:before", "0")
        ->Attr("w:after", "0")
        ->Attr("w:line", TwipsText(m_lineHeight))
        ->Attr("w:lineRule", "exact");
    // The left indent is the offset from the cell's left edge; for example, x 75 in a cell at 60
    // gives 15 points.
    pPr->Add("w:ind")->Attr("w:left", TwipsText(paragraph.x - m_cellBox.x))->Attr("w:right", "-239");
    pPr->Add("w:rPr");
}

// Uses the current line height, which may still be the previous cell's.
void CCellNodeVisitor::AppendEmptyParagraph(TinyXMLNodeW* target) const {
    AppendSpacingParagraph(target, m_lineHeight);
}

// Only an element-node sub-element is visited; anything else gives false.
bool CCellNodeVisitor::CollectFloating(const TFmtDataPtr& subElement, int level, TinyXMLNodeW* target) {
    if (!subElement || subElement->TypeCode() != kFmtElemNode) return false;
    return VisitContent(static_cast<const TFmtElemNode&>(*subElement), level, target);
}

bool CCellNodeVisitor::CreateObject(const TFmtDataPtr& node, int* mode, TinyXMLNodeW* target) {
    if (!node) return false;
    const uint32_t code = node->TypeCode();
    if (code == kFmtElemNode) return false;  // never a text box inside a cell
    if (IsImageCode(code)) {
        // One static image creator serves every cell, and an image always reports success.
        static CPageImageCreator images;
        images.CreateImageMethodB(node, target);
        return true;
    }
    // Other kinds go to the creator for their code, and a missing creator gives false; a null mode
    // is replaced by a flowing one.
    CObjectCreator* creator = CreatorFor(code);
    int flowing = kModeFlowing;
    return creator ? creator->Create(node, mode ? mode : &flowing, target) : false;
}

}  // namespace nsDOCX
