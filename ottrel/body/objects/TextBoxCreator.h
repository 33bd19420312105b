// Paragraphs and blocks that leave the flow, written as absolutely placed
// VML text boxes whose lines are paragraphs of exact line height.
#pragma once

#include <vector>

#include "body/ObjectCreator.h"

namespace nsDOCX {

// The lines of a text-box element: a paragraph is its own line; a block
// gives its paragraph children in order, searching nested blocks depth
// first. Other children are ignored.
std::vector<nsVHPDF::TSmartPtr<nsVHPDF::TFmtElemNode>> CollectTextBoxLines(const nsVHPDF::TFmtDataPtr& node);

// The box of an element recomputed from its children: the union of every
// child page object's box (element children recomputed first); the z-order
// is the largest met. A box of width and height 0 counts as empty.
nsVHPDF::TFmtBox RecomputeLineBox(nsVHPDF::TFmtElemNode& line);

class CTextBoxCreator : public CObjectCreator {
public:
    // Writes the element (paragraph or block) as one text box into `target`
    // (the anchor paragraph). Always false, as the caller's Flush expects of
    // a text box. Nothing is written for an element without lines or whose
    // first line has no children. The first line's box is recomputed in
    // place from its children.
    bool Create(const nsVHPDF::TFmtDataPtr& node, int* mode, TinyXMLNodeW* target) override;
};

}  // namespace nsDOCX
