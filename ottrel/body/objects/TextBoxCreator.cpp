#include "TextBoxCreator.h"

#include <algorithm>
#include <set>

#include "VmlText.h"
#include "body/text/ParagraphLayout.h"
#include "body/text/TextCreator.h"
#include "body/text/TextLayoutContext.h"
#include "frame/xml/Units.h"

namespace nsDOCX {

using namespace nsVHPDF;

namespace {

// Bits of a type code: a page object, and among those an element node.
constexpr uint32_t kPageObjectBit = 0x10000;
constexpr uint32_t kElementBit = 0x1000;
// Line spacing (twips) for angles without a layout flow and for distances
// that make no sense.
constexpr int64_t kDefaultLineTwips = 240;
constexpr int64_t kMaxLineTwips = 655350;
constexpr float kMinGap = 1;
// Blocks nested deeper than this are not searched for lines.
constexpr int kMaxNesting = 256;

bool IsSegment(uint32_t code) { return code == kFmtLineTo || code == kFmtCurveTo; }

bool IsEmptyBox(const TFmtBox& b) { return b.width == 0 && b.height == 0; }

void UniteInto(TFmtBox& into, const TFmtBox& other) {
    if (IsEmptyBox(other)) return;
    if (IsEmptyBox(into)) {
        into.x = other.x, into.y = other.y, into.width = other.width, into.height = other.height;
        return;
    }
    const float left = std::min(into.x, other.x), top = std::min(into.y, other.y);
    const float right = std::max(into.right(), other.right()), bottom = std::max(into.bottom(), other.bottom());
    into.x = left, into.y = top, into.width = right - left, into.height = bottom - top;
}

void CollectLines(const TFmtDataPtr& node, std::vector<TSmartPtr<TFmtElemNode>>& lines, int depth) {
    TSmartPtr<TFmtElemNode> element = FmtCast<TFmtElemNode>(node, kFmtElemNode);
    if (!element || depth > kMaxNesting) return;
    if (element->elementType == kElemParagraph) {
        lines.push_back(element);
        return;
    }
    if (element->elementType != kElemBlock) return;
    for (const TFmtDataPtr& child : element->children) CollectLines(child, lines, depth + 1);
}

// Line spacing of a text-box line, in twips: the distance from the
// previous line by the direction the text runs in.
int64_t LineSpacing(int angle, const TFmtBox& previous, const TFmtBox& reference) {
    double points;
    switch (angle) {
    case 0: points = reference.bottom() - previous.bottom(); break;
    case 90: points = previous.x - reference.x; break;
    case 270: points = reference.right() - previous.right(); break;
    default: return kDefaultLineTwips;
    }
    const int64_t s = Twips(points);
    return s < 0 || s > kMaxLineTwips ? kDefaultLineTwips : s;
}

void WriteShapeType(TinyXMLNodeW* pict) {
    TinyXMLNodeW* type = pict->Add("v:shapetype");
    type->Attr("id", "_x0000_t202")
        ->Attr("coordsize", "21600,21600")
        ->Attr("o:spt", "202")
        ->Attr("path", "m,l,21600r21600,l21600,xe");
    type->Add("v:stroke")->Attr("joinstyle", "miter");
    type->Add("v:path")->Attr("gradientshapeok", "t")->Attr("o:connecttype", "rect");
}

const char* LayoutFlow(int angle) {
    if (angle == 90) return "layout-flow:vertical";
    if (angle == 270) return "layout-flow:vertical;mso-layout-flow-alt:bottom-to-top";
    return "";
}

// Writes one line's pieces into its paragraph: fillers for narrow gaps, tab
// runs (and stops) for wide ones.
void WriteLinePieces(const TFmtElemNode& line, TinyXMLNodeW* p, std::set<CTabStop>& tabStops) {
    float previousRight = line.box.x;
    for (const TFmtDataPtr& child : line.children) {
        const TFmtText* piece = AsText(child);
        if (!piece) continue;
        if (RotationAngle(piece->box) != 0 || piece->text.empty() || IsAllSpaces(piece->text)) {
            WriteTextPiece(*piece, p);
            continue;
        }
        const float gap = piece->box.x - previousRight;
        if (gap > kMinGap) {
            const float size = piece->attr ? piece->attr->size : 12.0f;
            const int n = SpacesThatFit(kGapFace, size, gap);
            if (n >= kTabMinSpaces) {
                AppendTabRun(p, nullptr);
                tabStops.insert(CTabStop{0, piece->box.x, line.box.x});
            } else {
                WriteTextPiece(*MakeFillerText(*piece, n, previousRight, gap), p);
            }
        }
        WriteTextPiece(*piece, p);
        previousRight = piece->box.right();
    }
}

}  // namespace

std::vector<TSmartPtr<TFmtElemNode>> CollectTextBoxLines(const TFmtDataPtr& node) {
    std::vector<TSmartPtr<TFmtElemNode>> lines;
    CollectLines(node, lines, 0);
    return lines;
}

TFmtBox RecomputeLineBox(TFmtElemNode& line) {
    TFmtBox box = line.box;
    box.x = box.y = box.width = box.height = 0;
    for (const TFmtDataPtr& child : line.children) {
        if (!child) continue;
        const uint32_t code = child->TypeCode();
        if (!(code & kPageObjectBit) || IsSegment(code)) continue;
        auto* show = static_cast<TFmtShow*>(child.get());
        if ((code & kElementBit) && (code == kFmtElemNode || code == kFmtPage))
            static_cast<TFmtElemNode*>(show)->box = RecomputeLineBox(*static_cast<TFmtElemNode*>(show));
        UniteInto(box, show->box);
        box.zorder = std::max(box.zorder, show->box.zorder);
    }
    line.box = box;
    return box;
}

bool CTextBoxCreator::Create(const TFmtDataPtr& node, int*, TinyXMLNodeW* target) {
    if (!target) return false;
    std::vector<TSmartPtr<TFmtElemNode>> lines = CollectTextBoxLines(node);
    if (lines.empty() || lines.front()->children.empty()) return false;

    TFmtElemNode& first = *lines.front();
    const TFmtBox B = RecomputeLineBox(first);
    const TFmtDataPtr& firstPiece = first.children.front();
    int angle = 0;
    if (firstPiece && (firstPiece->TypeCode() & kPageObjectBit) && !IsSegment(firstPiece->TypeCode()))
        angle = RotationAngle(static_cast<const TFmtShow&>(*firstPiece).box);
    // The line before the first: the first line's box shrunk to its start,
    // so the first line is as tall (or, turned, as wide) as its own box.
    // Text turned by 90 degrees runs its lines from right to left, so it
    // starts at the right edge; from the left edge the first line would get
    // no room at all and its text would vanish.
    TFmtBox previous = B;
    if (angle == 90) previous.x = B.right();
    previous.width = previous.height = 0;

    TinyXMLNodeW* run = target->Add("w:r");
    run->Add("w:rPr")->Add("w:noProof");
    TinyXMLNodeW* pict = run->Add("w:pict");
    WriteShapeType(pict);
    TinyXMLNodeW* shape = pict->Add("v:shape");
    shape->Attr("id", "varnhold_" + std::to_string(B.zorder))
        ->Attr("type", "#_x0000_t202")
        ->Attr("style", "position:absolute;left:0;text-align:left;margin-left:" + VmlNumber(B.x) +
                            "pt;margin-top:" + VmlNumber(B.y) + "pt;width:" + VmlNumber9(B.width + 20.0f) +
                            "pt;height:" + VmlNumber9(B.height + 5.0f) +
                            "pt;z-index:-1;mso-position-horizontal-relative:page;mso-position-vertical-relative:page")
        ->Attr("filled", "f")
        ->Attr("stroked", "f");
    TinyXMLNodeW* textbox = shape->Add("v:textbox");
    textbox->Attr("style", LayoutFlow(angle))->Attr("inset", "0,0,0,0");
    TinyXMLNodeW* content = textbox->Add("w:txbxContent");
    shape->Add("w10:wrap")->Attr("anchorx", "page")->Attr("anchory", "page");

    CTextLayoutContext& context = CTextLayoutContext::Instance();
    for (const TSmartPtr<TFmtElemNode>& line : lines) {
        const TFmtBox& L = line->box;
        context.lineBox = L;
        // The reference box is the line's own: each line then stands at the
        // distance between its bottom and the previous line's.
        const TFmtBox& F = L;
        int64_t s = LineSpacing(angle, previous, F);
        const int64_t h = Twips(F.height);
        if (h > 0 && s / h >= 2) {
            for (int64_t i = 0; i < s / h - 1; ++i) AppendFlowParagraph(content);
            s = h + s % h;
        }

        TinyXMLNodeW* p = content->Add("w:p");
        p->Attr("w:rsidR", kParagraphRsid)->Attr("w:rsidRDefault", kParagraphRsid);
        TinyXMLNodeW* pPr = p->Add("w:pPr");
        pPr->Add("w:autoSpaceDE")->Attr("w:val", "0");
        pPr->Add("w:autoSpaceDN")->Attr("w:val", "0");
        pPr->Add("w:adjustRightInd")->Attr("w:val", "0");
        pPr->Add("w:spacing")
            ->Attr("w:before", "0")
            ->Attr("w:after", "0")
            ->Attr("w:line", std::to_string(s))
            ->Attr("w:lineRule", "exact");
        pPr->Add("w:jc")->Attr("w:val", "left");
        pPr->Add("w:rPr");

        std::set<CTabStop> tabStops;
        WriteLinePieces(*line, p, tabStops);
        if (!tabStops.empty()) {
            // Tab stops lead the paragraph properties, where Word reads them.
            TinyXMLNodeW holder("w:pPr");
            AppendTabList(&holder, tabStops);
            pPr->InsertBeforeChild(pPr->FirstChild(), *holder.FirstChild());
        }
        previous = L;
    }
    return false;
}

}  // namespace nsDOCX
