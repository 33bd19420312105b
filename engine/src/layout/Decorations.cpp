#include "layout/Decorations.h"

#include <algorithm>
#include <cmath>

#include "pagemodel/FmtData.h"

namespace engine {

namespace {

// A fill without an outline whose edges are all straight and level or
// upright: a bar or a box.
bool IsFilledBox(const TRawPath& p) {
    if (!p.filled || p.stroked) return false;
    for (const TRawSegment& s : p.segments)
        if (s.curve || (std::fabs(s.p[0] - s.p[6]) > 0.3f && std::fabs(s.p[1] - s.p[7]) > 0.3f)) return false;
    return true;
}

// A horizontal rule: one straight stroked segment or a thin filled bar.
bool AsRule(const TRawPath& p, float& y, float& x0, float& x1, float& thickness) {
    if (p.stroked && !p.filled && p.segments.size() == 1 && !p.segments[0].curve) {
        const TRawSegment& s = p.segments[0];
        if (std::fabs(s.p[1] - s.p[7]) > 0.3f) return false;
        y = (s.p[1] + s.p[7]) / 2, x0 = std::min(s.p[0], s.p[6]), x1 = std::max(s.p[0], s.p[6]);
        thickness = p.lineWidth;
        return x1 > x0;
    }
    if (IsFilledBox(p)) {
        thickness = p.box.Height();
        y = (p.box.y0 + p.box.y1) / 2, x0 = p.box.x0, x1 = p.box.x1;
        return p.box.Width() > 2 * thickness;
    }
    return false;
}

// A filled rectangle without an outline, in a colour other than white
// (white boxes behind text are the page's own ground).
bool AsHighlightBox(const TRawPath& p) {
    return IsFilledBox(p) && p.fillRgb != 0xFFFFFF && p.segments.size() >= 3 && !p.box.Empty();
}

// A box drawn with an outline (filled and stroked as two paths) is a frame.
bool HasOutline(const TRawPage& page, const TRawRect& box) {
    return std::any_of(page.paths.begin(), page.paths.end(), [&](const TRawPath& p) {
        return p.stroked && std::fabs(p.box.x0 - box.x0) < 1 && std::fabs(p.box.y0 - box.y0) < 1 &&
               std::fabs(p.box.x1 - box.x1) < 1 && std::fabs(p.box.y1 - box.y1) < 1;
    });
}

// The characters of the one horizontal line a box hugs, or none: the box
// spans the line's height (at most `maxHeight` times it) and reaches no
// further than the slack beyond the characters whose middle it covers.
std::vector<TRawChar*> HighlightedChars(TRawPage& page, const TRawRect& box, const TDecorationSettings& s) {
    std::vector<TRawChar*> found;
    int lines = 0;
    for (TRawTextBlock& block : page.blocks)
        for (TRawLine& line : block.lines) {
            if (line.chars.empty() || std::fabs(line.dirY) > 0.02f || line.dirX <= 0) continue;
            const float middle = (line.box.y0 + line.box.y1) / 2;
            if (middle < box.y0 || middle > box.y1) continue;
            std::vector<TRawChar*> marked;
            for (TRawChar& c : line.chars) {
                const float cx = (c.box.x0 + c.box.x1) / 2;
                if (cx > box.x0 && cx < box.x1) marked.push_back(&c);
            }
            if (marked.empty()) continue;
            if (++lines > 1) return {};
            const float height = line.box.Height();
            float size = 0, left = marked.front()->box.x0, right = marked.back()->box.x1;
            for (const TRawChar* c : marked)
                size = std::max(size, c->size), left = std::min(left, c->box.x0), right = std::max(right, c->box.x1);
            if (size <= 0 || box.Height() > s.maxHighlightHeight * std::max(height, size)) return {};
            if (box.Height() < 0.6f * std::min(height, size)) return {};
            if (box.x0 < left - s.highlightSlackEm * size || box.x1 > right + s.highlightSlackEm * size) return {};
            found = std::move(marked);
        }
    return found;
}

}  // namespace

void ApplyDecorations(TRawPage& page, const TDecorationSettings& s) {
    if (!s.enabled) return;
    std::vector<bool> used(page.paths.size(), false);
    for (size_t i = 0; i < page.paths.size(); ++i) {
        const TRawPath& path = page.paths[i];
        if (!AsHighlightBox(path)) continue;
        std::vector<TRawChar*> marked = HighlightedChars(page, path.box, s);
        if (marked.empty() || HasOutline(page, path.box)) continue;
        for (TRawChar* c : marked)
            if (c->c != U' ' || c != marked.back()) c->background = static_cast<int32_t>(path.fillRgb & 0xFFFFFF);
        used[i] = true;
    }
    for (size_t i = 0; i < page.paths.size(); ++i) {
        float y = 0, x0 = 0, x1 = 0, thick = 0;
        if (used[i] || !AsRule(page.paths[i], y, x0, x1, thick)) continue;
        for (TRawTextBlock& block : page.blocks)
            for (TRawLine& line : block.lines) {
                if (line.chars.empty() || !line.chars.front().baselineKnown) continue;
                if (std::fabs(line.dirY) > 0.02f || line.dirX <= 0) continue;
                if (y < line.box.y0 - 5 || y > line.box.y1 + 5) continue;
                // Characters the rule spans, all on one baseline and size.
                std::vector<TRawChar*> marked;
                for (TRawChar& c : line.chars) {
                    float cx = (c.box.x0 + c.box.x1) / 2;
                    if (cx > x0 && cx < x1) marked.push_back(&c);
                }
                if (marked.empty()) continue;
                const TRawChar& first = *marked.front();
                float size = first.size, base = first.originY;
                if (size <= 0 || thick > s.maxThickness * size) continue;
                float left = marked.front()->box.x0, right = marked.back()->box.x1;
                for (TRawChar* c : marked) left = std::min(left, c->box.x0), right = std::max(right, c->box.x1);
                if (x0 < left - s.endSlackEm * size || x1 > right + s.endSlackEm * size) continue;
                float below = (y - base) / size;  // em below the baseline
                int32_t bit = 0;
                if (below >= s.underlineFrom && below <= s.underlineTo) bit = nsVHPDF::kStyleUnderline;
                else if (-below >= s.strikeFrom && -below <= s.strikeTo) bit = nsVHPDF::kStyleStrike;
                if (!bit) continue;
                for (TRawChar* c : marked)
                    if (c->c != U' ' || c != marked.back()) c->decoration |= bit;
                used[i] = true;
            }
    }
    std::vector<TRawPath> kept;
    for (size_t i = 0; i < page.paths.size(); ++i)
        if (!used[i]) kept.push_back(std::move(page.paths[i]));
    page.paths = std::move(kept);
}

}  // namespace engine
