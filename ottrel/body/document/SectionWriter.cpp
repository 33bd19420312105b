#include "SectionWriter.h"

#include <algorithm>
#include <cmath>

#include "frame/package/Records.h"
#include "frame/xml/Units.h"

namespace nsDOCX {
namespace {

constexpr float kMaxPageLength = 1584;      // Word's largest page side, points
constexpr float kClampedPageLength = 1583.9f;
constexpr float kMinMargin = 0.0001f;       // margins stay strictly positive

// max/min that treat a NaN operand as "no change" of the other value.
float Max(float a, float b) { return std::isnan(a) ? b : std::max(a, b); }
float Min(float a, float b) { return std::isnan(a) ? b : std::min(a, b); }

}  // namespace

CSectionGeometry ComputeSectionGeometry(const nsVHPDF::TFmtPage& page, int pageCounter) {
    CSectionGeometry g;
    g.carried1 = page.geometry.carried1;
    g.carried2 = page.geometry.carried2;
    g.pageBox = page.geometry.pageBox;
    g.contentBox = page.geometry.contentBox;
    nsVHPDF::TFmtBox& a = g.pageBox;
    const nsVHPDF::TFmtBox& b = g.contentBox;

    if (a.width < kMaxPageLength) {
        float left = Max(b.x - a.x - 3, kMinMargin);
        float right = Max(a.width - (b.x + b.width) - 3, kMinMargin);
        left = Min(left, 90);
        left = Min(left, 0.2f * a.width);
        left = right = Min(left, right);
        right = Max(right - 18, kMinMargin);
        g.left = left, g.right = right;
    }
    if (a.height < kMaxPageLength) {
        float top = Max(b.y - a.y - 3, kMinMargin);
        float bottom = Max(a.height - (b.y + b.height) - 3, kMinMargin);
        top = Min(top, 72);
        top = Min(top, 0.1f * a.height);
        top = bottom = Min(top, bottom);
        bottom = Max(bottom - 12, kMinMargin);
        g.top = top, g.bottom = bottom;
    }
    const float e = (pageCounter % 2 != 0) ? 0.05f : 0.0f;
    a.width = Min(a.width, kClampedPageLength);
    a.height = Min(a.height + e, kClampedPageLength - e);
    return g;
}

void AppendPageSize(TinyXMLNodeW* sectPr, const CSectionGeometry& g) {
    sectPr->Add("w:pgSz")->Attr("w:w", TwipsText(g.pageBox.width))->Attr("w:h", TwipsText(g.pageBox.height));
}

void AppendPageMargins(TinyXMLNodeW* sectPr, const CSectionGeometry& g) {
    // Reflowing paragraphs may set a line more than the PDF where a reader's
    // fonts run wider; most of the bottom margin is left to the text then,
    // so the page's last lines stay on it rather than open a page. Each page
    // starts a section of its own, so nothing from the next page moves up.
    const float bottom = CSharedDocument::Instance().flowParagraphs ? g.bottom * 0.25f : g.bottom;
    sectPr->Add("w:pgMar")
        ->Attr("w:top", TwipsText(g.top))
        ->Attr("w:right", TwipsText(g.right))
        ->Attr("w:bottom", TwipsText(bottom))
        ->Attr("w:left", TwipsText(g.left))
        ->Attr("w:header", "0")
        ->Attr("w:footer", "0")
        ->Attr("w:gutter", "0");
}

void AppendPageEndSection(TinyXMLNodeW* target, const CSectionGeometry& g) {
    TinyXMLNodeW* p = target->Add("w:p")->Attr("w:rsidR", "005A76FB")->Attr("w:rsidRDefault", "005A76FB");
    TinyXMLNodeW* sectPr = p->Add("w:pPr")->Add("w:sectPr")->Attr("w:rsidR", "005A76FB");
    AppendPageSize(sectPr, g);
    AppendPageMargins(sectPr, g);
    sectPr->Add("w:cols")->Attr("w:space", "425");
}

void AppendFinalSection(TinyXMLNodeW* body, const CSectionGeometry& g) {
    TinyXMLNodeW* sectPr = body->Add("w:sectPr")
                               ->Attr("w:rsidR", "00087C8E")
                               ->Attr("w:rsidRPr", "004F20E7")
                               ->Attr("w:rsidSect", "000D1471");
    // No continuous type here: the last page must start a page of its own,
    // or readers run it on into the page before.
    AppendPageSize(sectPr, g);
    AppendPageMargins(sectPr, g);
    sectPr->Add("w:cols")->Attr("w:space", "425");
    // No line grid either: readers snap the last page's exact line heights
    // to it and move its text down.
}

TinyXMLNodeW* AppendContinuousSection(TinyXMLNodeW* parent) {
    TinyXMLNodeW* sectPr = parent->Add("w:sectPr")->Attr("w:rsidR", "005A76FB")->Attr("w:rsidSect", "005A76FB");
    sectPr->Add("w:type")->Attr("w:val", "continuous");
    return sectPr;
}

}  // namespace nsDOCX
