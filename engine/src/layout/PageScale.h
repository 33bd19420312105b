// Stage "extract", fitting: a page larger than a word processor's largest
// page (22 inches either way) is scaled down uniformly, everything on it
// with it (text sizes, positions, pictures, drawings, links), so that it
// stays one page in the output instead of being clipped and reflowed.
#pragma once

#include "layout/RawPage.h"

namespace engine {

struct TPageScaleSettings {
    bool enabled = true;
    // Largest page side a word processor takes, points (22 inches), less a
    // little so rounding to twips stays inside.
    float maxSide = 1583.0f;
};

// The factor applied (1 when the page fits).
float FitOversizePage(TRawPage& page, const TPageScaleSettings& settings = {});

// Scales every coordinate and size of the page by `factor` about the origin.
void ScaleRawPage(TRawPage& page, float factor);

}  // namespace engine
