/*
 * Turns a page's size in points into the one slide size in EMU, then maps page coordinates onto a
 * slide of that size. SlideSizeFor picks the slide size. A TPagePlacement built against that size
 * converts positions and lengths, reading non-finite values as 0.
 */
#include "adapters/pptx/SlideGeometry.h"

#include <algorithm>
#include <cmath>

namespace engine::pptx {

namespace {

// Non-finite, zero and negative sizes become 0, which callers treat as a page without a size.
double Sane(float v) {
    return std::isfinite(v) && v > 0 ? v : 0;
}

int64_t Clamped(double emu) {
    return std::clamp<int64_t>(std::llround(emu), kMinSlideSide, kMaxSlideSide);
}

}  // namespace

TSlideSize SlideSizeFor(float width, float height) {
    double w = Sane(width) * kEmuPerPoint, h = Sane(height) * kEmuPerPoint;
    if (w <= 0 || h <= 0) return {7772400, 10058400};  // letter, for a page without a size
    double scale = 1;
    // Example: a 14400 by 1 point strip is 182880000 by 12700 EMU. Scale 0.28 gives 51206400 by
    // 3556, and Clamped then lifts 3556 to one inch.
    if (std::max(w, h) > kMaxSlideSide)
        scale = kMaxSlideSide / std::max(w, h);
    else if (std::min(w, h) < kMinSlideSide)
        scale = std::min(kMinSlideSide / std::min(w, h), kMaxSlideSide / std::max(w, h));
    return {Clamped(w * scale), Clamped(h * scale)};
}

TPagePlacement::TPagePlacement(float pageWidth, float pageHeight, const TSlideSize& slide) {
    const double w = Sane(pageWidth), h = Sane(pageHeight);
    if (w <= 0 || h <= 0) {
        m_scale = kEmuPerPoint;
        return;
    }
    m_scale = std::min(slide.cx / w, slide.cy / h);
    m_dx = (slide.cx - w * m_scale) / 2;
    m_dy = (slide.cy - h * m_scale) / 2;
}

int64_t TPagePlacement::X(float x) const {
    return std::llround(m_dx + (std::isfinite(x) ? x : 0) * m_scale);
}

int64_t TPagePlacement::Y(float y) const {
    return std::llround(m_dy + (std::isfinite(y) ? y : 0) * m_scale);
}

int64_t TPagePlacement::Length(float v) const {
    return std::isfinite(v) && v > 0 ? std::llround(v * m_scale) : 0;
}

}  // namespace engine::pptx
