#include "body/visitor/ColumnSections.h"

#include "body/document/SectionWriter.h"
#include "body/text/ParagraphLayout.h"
#include "frame/xml/Units.h"

namespace nsDOCX {
namespace {

constexpr const char* kColumnRunRsid = "00B3349A";

// Only on continuous sections: a continuous section's grid does not reach
// the page it runs on.
void AppendDocGrid(TinyXMLNodeW* sectPr) {
    sectPr->Add("w:docGrid")->Attr("w:type", "lines")->Attr("w:linePitch", "312");
}

// The paragraph around a section that closes part of a page.
TinyXMLNodeW* AppendSectionParagraph(TinyXMLNodeW* target) {
    TinyXMLNodeW* pPr = AppendFlowParagraph(target)->Add("w:pPr");
    pPr->Add("w:widowControl");
    pPr->Add("w:jc")->Attr("w:val", "left");
    pPr->Add("w:rPr");
    return pPr;
}

// `w:sectPr` with the section rsids; continuous unless it starts a page.
TinyXMLNodeW* AppendSectionStart(TinyXMLNodeW* parent, bool startsPage) {
    if (!startsPage) return AppendContinuousSection(parent);
    return parent->Add("w:sectPr")->Attr("w:rsidR", "005A76FB")->Attr("w:rsidSect", "005A76FB");
}

}  // namespace

void AppendSectionOnlyBlock(TinyXMLNodeW* pPr, const CSectionGeometry& g, bool startsPage) {
    TinyXMLNodeW* sectPr = AppendSectionStart(pPr, startsPage);
    AppendPageSize(sectPr, g);
    AppendPageMargins(sectPr, g);
}

TinyXMLNodeW* AppendSingleColumnBreakParagraph(TinyXMLNodeW* target, const CSectionGeometry& g, bool startsPage,
                                               TinyXMLNodeW* holder) {
    TinyXMLNodeW* pPr = holder ? holder : AppendSectionParagraph(target);
    TinyXMLNodeW* sectPr = AppendSectionStart(pPr, startsPage);
    AppendPageSize(sectPr, g);
    AppendPageMargins(sectPr, g);
    if (!startsPage) AppendDocGrid(sectPr);
    return holder ? nullptr : static_cast<TinyXMLNodeW*>(pPr->Parent());
}

void AppendColumnGroupSection(TinyXMLNodeW* target, const CSectionGeometry& g, const CColumnStack& columns,
                              float extraWidth0, bool bare, bool startsPage, TinyXMLNodeW* holder) {
    TinyXMLNodeW* parent = bare ? target : holder ? holder : AppendSectionParagraph(target);
    TinyXMLNodeW* sectPr = AppendSectionStart(parent, startsPage);
    AppendPageSize(sectPr, g);
    AppendPageMargins(sectPr, g);

    const int last = columns.empty() ? -1 : columns.rbegin()->first;
    const float textWidth = g.pageBox.width - g.left - g.right;
    TinyXMLNodeW* cols = sectPr->Add("w:cols");
    if (last <= 0) {
        cols->Attr("w:num", "1")->Attr("w:equalWidth", "0");
        cols->Add("w:col")->Attr("w:w", TwipsText(textWidth))->Attr("w:space", "0");
    } else {
        cols->Attr("w:num", std::to_string(last + 1))->Attr("w:equalWidth", "0");
        auto box = [&](int i) {
            auto it = columns.find(i);
            return it == columns.end() ? nsVHPDF::TFmtBox() : it->second;
        };
        for (int i = 0; i <= last; ++i) {
            const nsVHPDF::TFmtBox column = box(i);
            float width;
            if (i == last) {
                width = (g.left + textWidth) - column.x;
            } else {
                width = column.width + (box(i + 1).x - column.right());
                if (i == 0) width += extraWidth0;
            }
            // A reader refuses a negative column width; overlapping columns
            // from a broken layout get none.
            cols->Add("w:col")->Attr("w:w", TwipsText(width > 0 ? width : 0))->Attr("w:space", "0");
        }
    }
    // A section that starts a page gives that page its settings, and the
    // document's last section does the same for the last page: neither
    // carries the line grid, since readers snap the page's exact line
    // heights to it and its text no longer fits the page.
    if (!bare && !startsPage) AppendDocGrid(sectPr);
}

void AppendColumnBreakRun(TinyXMLNodeW* target) {
    TinyXMLNodeW* run = target->Add("w:r")->Attr("w:rsidRPr", kColumnRunRsid);
    run->Add("w:rPr");
    run->Add("w:br")->Attr("w:type", "column");
    run->Add("w:t");
}

void AppendColumnMarkerRun(TinyXMLNodeW* target, bool withBreak) {
    TinyXMLNodeW* run = target->Add("w:r")->Attr("w:rsidRPr", kColumnRunRsid);
    run->Add("w:rPr");
    if (withBreak) run->Add("w:br")->Attr("w:type", "column");
    run->Add("w:lastRenderedPageBreak");
    run->Add("w:t");
}

}  // namespace nsDOCX
