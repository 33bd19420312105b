/*
 * Shrinks an extracted page uniformly about the origin when its longer side exceeds the limit,
 * scaling boxes, text sizes, origins, line widths and path points by one factor.
 */
#include "layout/PageScale.h"

#include <algorithm>

namespace engine {

namespace {

void ScaleRect(TRawRect& r, float f) { r.x0 *= f, r.y0 *= f, r.x1 *= f, r.y1 *= f; }

}  // namespace

void ScaleRawPage(TRawPage& page, float f) {
    page.width *= f, page.height *= f;
    for (TRawTextBlock& b : page.blocks) {
        ScaleRect(b.box, f);
        for (TRawLine& l : b.lines) {
            ScaleRect(l.box, f);
            for (TRawChar& c : l.chars) {
                ScaleRect(c.box, f);
                c.size *= f;
                c.originX *= f, c.originY *= f;
            }
        }
    }
    for (TRawImage& i : page.images) ScaleRect(i.box, f);
    for (TRawPath& p : page.paths) {
        ScaleRect(p.box, f);
        p.lineWidth *= f;
        for (TRawSegment& s : p.segments)
            for (float& v : s.p) v *= f;
    }
    for (TRawLink& l : page.links) ScaleRect(l.box, f);
}

float FitOversizePage(TRawPage& page, const TPageScaleSettings& settings) {
    float longest = std::max(page.width, page.height);
    // The longest <= 0 test keeps an empty or degenerate page from a division by zero.
    if (!settings.enabled || longest <= settings.maxSide || longest <= 0) return 1.0f;
    // Example: a 3000 by 2000 page with maxSide 1583 gives a factor of about 0.528, making it 1583
    // by 1055.
    float factor = settings.maxSide / longest;
    ScaleRawPage(page, factor);
    return factor;
}

}  // namespace engine
