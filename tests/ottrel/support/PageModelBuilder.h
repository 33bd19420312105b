// Small page models built in code for layout tests: text pieces, paragraphs,
// blocks, columns, column groups and pages, with boxes in points.
#pragma once

#include <string>
#include <vector>

#include "pagemodel/FmtData.h"

namespace ottrel_test {

using nsVHPDF::TFmtBox;
using nsVHPDF::TFmtDataPtr;

TFmtBox Box(float x, float y, float width, float height);

// A shared attribute record: face, size in points, style flags, colour.
nsVHPDF::TFmtTextAttrPtr Attr(const std::u16string& font, float size, int32_t style = 0,
                              nsVHPDF::TFmtRGB color = {});

// A text piece of `text` in `attr` at `box`.
nsVHPDF::TSmartPtr<nsVHPDF::TFmtText> Text(const std::u16string& text, const TFmtBox& box,
                                           const nsVHPDF::TFmtTextAttrPtr& attr);

// A piece whose box width is the text measured in its own font and size, starting at x with its top at y; the height
// is 1.2 x the size.
nsVHPDF::TSmartPtr<nsVHPDF::TFmtText> MeasuredText(const std::u16string& text, float x, float y,
                                                   const nsVHPDF::TFmtTextAttrPtr& attr);

// The same piece with a link of the given type and target.
nsVHPDF::TSmartPtr<nsVHPDF::TFmtText> Linked(nsVHPDF::TSmartPtr<nsVHPDF::TFmtText> piece, uint32_t linkType,
                                             const std::u16string& target);

// An element of `elementType` holding `children`; its box is the union of
// the children's boxes unless one is given.
nsVHPDF::TSmartPtr<nsVHPDF::TFmtElemNode> Element(int32_t elementType, std::vector<TFmtDataPtr> children);
nsVHPDF::TSmartPtr<nsVHPDF::TFmtElemNode> Element(int32_t elementType, std::vector<TFmtDataPtr> children,
                                                  const TFmtBox& box);
inline nsVHPDF::TSmartPtr<nsVHPDF::TFmtElemNode> Paragraph(std::vector<TFmtDataPtr> pieces) {
    return Element(nsVHPDF::kElemParagraph, std::move(pieces));
}

// A page of the given size whose content box is inset by `inset` points,
// holding `children`.
nsVHPDF::TSmartPtr<nsVHPDF::TFmtPage> Page(float width, float height, float inset,
                                           std::vector<TFmtDataPtr> children);

}  // namespace ottrel_test
