// Where a page lands on its slide. A presentation has one slide size, and
// PowerPoint accepts 1 to 56 inches per side; EMU are 1/914400 inch.
#pragma once

#include <cstdint>

namespace engine::pptx {

inline constexpr int64_t kEmuPerPoint = 12700;
inline constexpr int64_t kMinSlideSide = 914400;    // 1 inch
inline constexpr int64_t kMaxSlideSide = 51206400;  // 56 inches

struct TSlideSize {
    int64_t cx = 0, cy = 0;  // EMU
};

// The slide size for a first page of `width` x `height` points. A page
// outside the limits is scaled uniformly until its longer side fits (a 200
// inch poster becomes 56 inches wide, its proportions kept); only a side
// that would still fall outside (a strip thinner than 1/56 of its length)
// is clamped on its own.
TSlideSize SlideSizeFor(float width, float height);

// Maps page points onto a slide: uniform scale, then centring, so a page of
// another size than the slide's keeps its proportions and fits whole.
class TPagePlacement {
public:
    TPagePlacement(float pageWidth, float pageHeight, const TSlideSize& slide);

    int64_t X(float x) const;       // page x -> slide EMU
    int64_t Y(float y) const;       // page y -> slide EMU
    int64_t Length(float v) const;  // a page length -> EMU, never below 0
    double Scale() const { return m_scale; }

private:
    double m_scale = 1;  // EMU per page point
    double m_dx = 0, m_dy = 0;
};

}  // namespace engine::pptx
