// Stage "decorations": a thin rule drawn under a piece of text is its
// underline, one drawn through its middle its strike-through, and a filled
// box that hugs a piece of one line is its highlight. The drawing becomes
// the characters' style (and leaves the page's drawings), so the text stays
// one editable run that keeps its marks when it moves.
#pragma once

#include "layout/RawPage.h"

namespace engine {

struct TDecorationSettings {
    bool enabled = true;
    // Rule thickness at most this share of the text size.
    float maxThickness = 0.15f;
    // Underline: rule between these (em below the baseline; negative is above).
    float underlineFrom = -0.05f, underlineTo = 0.35f;
    // Strike-through: rule between these (em above the baseline).
    float strikeFrom = 0.15f, strikeTo = 0.5f;
    // The rule may reach this far (em) beyond the characters it marks.
    float endSlackEm = 0.6f;
    // Highlight: a box at most this many times the text's height, reaching
    // at most this far (em) beyond the characters it covers.
    float maxHighlightHeight = 2.0f;
    float highlightSlackEm = 1.0f;
};

// Marks decorated characters and removes the rules used.
void ApplyDecorations(TRawPage& page, const TDecorationSettings& settings = {});

}  // namespace engine
