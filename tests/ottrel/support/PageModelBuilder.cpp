/*
 * These builders fill page-model records field by field for layout tests. Text pieces carry a
 * shared attribute record. MeasuredText takes its width from the font metrics, and Linked attaches
 * a link record to an existing piece. Elements take an explicit box, or the union of their shown
 * children's boxes with the diagonal of `m` set to 1. Pages get a page box at the origin and a
 * content box inset on all four sides.
 */
#include "support/PageModelBuilder.h"

#include <algorithm>

#include "fonts/FontMetrics.h"

namespace ottrel_test {

using namespace nsVHPDF;

TFmtBox Box(float x, float y, float width, float height) {
    TFmtBox b;
    b.x = x, b.y = y, b.width = width, b.height = height;
    return b;
}

TFmtTextAttrPtr Attr(const std::u16string& font, float size, int32_t style, TFmtRGB color) {
    auto* a = new TFmtTextAttr;
    a->fontName = font;
    a->size = size;
    a->style = style;
    a->color = color;
    // colorSet is always 1, so even the default colour counts as set.
    a->colorSet = 1;
    return TFmtTextAttrPtr(a);
}

TSmartPtr<TFmtText> Text(const std::u16string& text, const TFmtBox& box, const TFmtTextAttrPtr& attr) {
    TSmartPtr<TFmtText> t(new TFmtText);
    t->text = text;
    t->box = box;
    t->attr = attr;
    return t;
}

TSmartPtr<TFmtText> MeasuredText(const std::u16string& text, float x, float y, const TFmtTextAttrPtr& attr) {
    const float size = attr->size;
    // Style is read as 1 for bold, 2 for italic and 3 for both. Any other value measures the text
    // as regular.
    const bool bold = attr->style == 1 || attr->style == 3;
    const bool italic = attr->style == 2 || attr->style == 3;
    // The natural width at the piece's size, as a PDF would give it.
    const float width = nsDOCX::MeasureTextWidth(attr->EffectiveFontName(), size, bold, italic, text);
    // The height is 1.2 times the size, so a 10 pt piece is 12 pt tall with its top at y.
    return Text(text, Box(x, y, width, size * 1.2f), attr);
}

TSmartPtr<TFmtText> Linked(TSmartPtr<TFmtText> piece, uint32_t linkType, const std::u16string& target) {
    auto* link = new TFmtLinkAttr;
    link->linkType = linkType;
    link->target = target;
    piece->link = TFmtLinkAttrPtr(link);
    return piece;
}

TSmartPtr<TFmtElemNode> Element(int32_t elementType, std::vector<TFmtDataPtr> children, const TFmtBox& box) {
    TSmartPtr<TFmtElemNode> e(new TFmtElemNode);
    e->elementType = elementType;
    e->children = std::move(children);
    e->box = box;
    return e;
}

// The union covers only children that are TFmtShow. The first such child's box is taken whole, and
// each later one widens it. For example, boxes spanning x 0–10 and 20–25 give x 0 and width 25.
// Without any such child, the box stays default-constructed.
TSmartPtr<TFmtElemNode> Element(int32_t elementType, std::vector<TFmtDataPtr> children) {
    TFmtBox box;
    bool first = true;
    for (const TFmtDataPtr& child : children) {
        const auto* show = dynamic_cast<const TFmtShow*>(child.get());
        if (!show) continue;
        const TFmtBox& b = show->box;
        if (first) {
            box = b;
            first = false;
            continue;
        }
        const float right = std::max(box.right(), b.right()), bottom = std::max(box.bottom(), b.bottom());
        box.x = std::min(box.x, b.x);
        box.y = std::min(box.y, b.y);
        box.width = right - box.x;
        box.height = bottom - box.y;
    }
    // Only this overload sets the diagonal of `m`. The overload taking a box keeps whatever matrix
    // the caller's box holds.
    box.m[0][0] = box.m[1][1] = box.m[2][2] = 1;
    return Element(elementType, std::move(children), box);
}

TSmartPtr<TFmtPage> Page(float width, float height, float inset, std::vector<TFmtDataPtr> children) {
    TSmartPtr<TFmtPage> page(new TFmtPage);
    page->geometry.pageBox = Box(0, 0, width, height);
    // For example, a 612 x 792 page with inset 72 gets a content box at (72, 72) of 468 x 648.
    page->geometry.contentBox = Box(inset, inset, width - 2 * inset, height - 2 * inset);
    page->box = page->geometry.pageBox;
    page->children = std::move(children);
    return page;
}

}  // namespace ottrel_test
