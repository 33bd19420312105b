// Stage "regions", settling: the flow is written top to bottom, each
// paragraph below the last, so a block that starts above where the flow
// already is (text inside a drawing placed beside a column, a label between
// columns, a footer met early) would push the rest of the page down and
// spill it onto a new page. Such blocks go to the floating layer, where
// they keep their place as text boxes. Column groups always stay. So do
// lines printed over the line before them in a block.
#pragma once

#include "layout/PageBuilder.h"

namespace engine {

struct TFlowSettleSettings {
    bool enabled = true;
    // A block may start this far (points) above the flow's bottom,
    float tolerance = 2.0f;
    // or this share of the smaller of the two lines that meet there: line
    // boxes from font metrics reach above and below the ink, so the next
    // line's box may start inside the last one's descent and still be the
    // line below it.
    float lineShare = 0.25f;
    // A line of a block overlapping the line before it by more than this
    // share of the smaller height, and in x, is drawn over it: it floats.
    float overprintShare = 0.5f;
};

// `nextZ` numbers the text boxes made.
void SettleFlow(TOrderedPage& ordered, uint32_t& nextZ, const TFlowSettleSettings& settings = {});

}  // namespace engine
