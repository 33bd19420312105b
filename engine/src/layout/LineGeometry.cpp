/*
 * Gives horizontal lines a vertical extent taken from their fonts' ascent and descent instead of
 * from glyph boxes, then trims lines that cross the page's top or bottom margin. ApplyLineGeometry
 * finds each line's main size and baseline with MainSizeAndBaseline and reads clamped metrics
 * through LineFontMetrics. It rewrites each character's top and bottom, then the line box, and
 * rebuilds every block box from its lines. KeepLinesOnPage works on the boxes this produces;
 * LayOutPage calls it right after ApplyLineGeometry.
 */
#include "layout/LineGeometry.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace engine {

void LineFontMetrics(const TRawFont* font, const TLineGeometrySettings& s, float& ascender, float& descender) {
    ascender = s.defaultAscender, descender = s.defaultDescender;
    // A font whose ascender and descender are both zero states no metrics and keeps the defaults.
    // The descender is negated so that a value stored below the baseline as negative becomes the
    // positive em the bounds expect.
    if (!font || (font->ascender == 0 && font->descender == 0)) return;
    ascender = std::clamp(font->ascender, s.minAscender, s.maxAscender);
    descender = std::clamp(-font->descender, s.minDescender, s.maxDescender);
}

namespace {

bool IsBlank(char32_t c) { return c == U' ' || c == 0xA0 || c == 0x3000; }

// The size most visible characters are set in (ties: the larger), and the
// baseline most of those sit on.
void MainSizeAndBaseline(const TRawLine& line, float& size, float& baseline) {
    // Keying sizes in tenths merges near-equal sizes: 11.96 and 12.04 both count at 120.
    std::map<int, int> bySize;  // tenths of a point -> characters
    for (const TRawChar& c : line.chars)
        if (c.baselineKnown && !IsBlank(c.c)) ++bySize[static_cast<int>(std::lround(c.size * 10))];
    // A line of blanks only still gets a size, taken from all characters with a known baseline.
    if (bySize.empty())
        for (const TRawChar& c : line.chars)
            if (c.baselineKnown) ++bySize[static_cast<int>(std::lround(c.size * 10))];
    int best = 0, count = -1;
    // The map iterates in ascending size and `>=` lets a later entry win a tie, so counts {100:5,
    // 120:5} give 12.0.
    for (const auto& [tenths, n] : bySize)
        if (n >= count) best = tenths, count = n;
    size = best / 10.0f;
    std::map<int, int> byBase;  // tenths of a point -> characters
    for (const TRawChar& c : line.chars)
        if (c.baselineKnown && std::lround(c.size * 10) == best) ++byBase[static_cast<int>(std::lround(c.originY * 10))];
    int base = 0;
    count = -1;
    // Here `>` keeps the first, smallest origin on a tie.
    for (const auto& [tenths, n] : byBase)
        if (n > count) base = tenths, count = n;
    baseline = base / 10.0f;
}

}  // namespace

void ApplyLineGeometry(TRawPage& page, const TLineGeometrySettings& s) {
    if (!s.enabled) return;
    const float pageArea = page.width * page.height;
    for (const TRawImage& image : page.images)
        if (pageArea > 0 && image.box.Width() * image.box.Height() >= s.scannedPageCover * pageArea) return;
    auto fontOf = [&](int index) -> const TRawFont* {
        return index >= 0 && static_cast<size_t>(index) < page.fonts.size() ? &page.fonts[static_cast<size_t>(index)]
                                                                            : nullptr;
    };
    for (TRawTextBlock& block : page.blocks) {
        bool blockSet = false;
        for (TRawLine& line : block.lines) {
            bool horizontal = std::fabs(line.dirY) <= s.rotatedSine && line.dirX > 0;
            bool known = std::all_of(line.chars.begin(), line.chars.end(),
                                     [](const TRawChar& c) { return c.baselineKnown; });
            // Lines left as they are still feed the block box, because the box is rebuilt from
            // scratch starting with the block's first line.
            if (!horizontal || !known || line.chars.empty()) {
                if (!blockSet) block.box = line.box, blockSet = true;
                else block.box.Unite(line.box);
                continue;
            }
            float size = 0, baseline = 0;
            MainSizeAndBaseline(line, size, baseline);
            for (TRawChar& c : line.chars) {
                float asc = 0, desc = 0;
                LineFontMetrics(fontOf(c.font), s, asc, desc);
                // Each character keeps its x extent and gets its own font's top and bottom at its
                // own size, measured from its origin.
                c.box.y0 = c.originY - asc * c.size;
                c.box.y1 = c.originY + desc * c.size;
            }
            // The line's height is that of its main font at its main size;
            // the other glyphs only widen it.
            float asc = s.defaultAscender, desc = s.defaultDescender;
            // The first character at the main size and sitting on the main baseline supplies the
            // line's metrics; 0.05 tolerates the tenth-point rounding, and the defaults stay if no
            // character matches.
            for (const TRawChar& c : line.chars)
                if (std::lround(c.size * 10) == std::lround(size * 10) && std::fabs(c.originY - baseline) < 0.05f) {
                    LineFontMetrics(fontOf(c.font), s, asc, desc);
                    break;
                }
            float x0 = line.chars.front().box.x0, x1 = line.chars.front().box.x1;
            for (const TRawChar& c : line.chars) x0 = std::min(x0, c.box.x0), x1 = std::max(x1, c.box.x1);
            // With size 10, baseline 700, ascender 0.8 and descender 0.2 the box runs from y 692
            // to 702.
            line.box = TRawRect{x0, baseline - asc * size, x1, baseline + desc * size};
            if (!blockSet) block.box = line.box, blockSet = true;
            else block.box.Unite(line.box);
        }
    }
}

void KeepLinesOnPage(TRawPage& page, const TLineGeometrySettings& s) {
    if (!s.keepOnPage) return;
    // Capping the margin at half the height keeps top no greater than bottom; on a 792-point page
    // with margin 1, top is 1 and bottom is 791.
    const float top = std::min(s.pageEdgeMargin, page.height / 2);
    const float bottom = page.height - top;
    auto cut = [&](TRawRect& r) {
        // Only an edge that straddles a limit moves, so a box wholly beyond a limit stays as it
        // is.
        if (r.y0 < top && r.y1 > top) r.y0 = top;
        if (r.y0 < bottom && r.y1 > bottom) r.y1 = bottom;
    };
    for (TRawTextBlock& block : page.blocks) {
        bool changed = false;
        for (TRawLine& line : block.lines) {
            bool horizontal = std::fabs(line.dirY) <= s.rotatedSine && line.dirX > 0;
            // Boxes with no height are skipped.
            if (!horizontal || line.box.y1 <= line.box.y0) continue;
            bool over = (line.box.y0 < top && line.box.y1 > top) || (line.box.y0 < bottom && line.box.y1 > bottom);
            if (!over) continue;
            cut(line.box);
            for (TRawChar& c : line.chars) cut(c.box);
            changed = true;
        }
        // Block boxes are recomputed only when one of their lines was cut.
        if (!changed || block.lines.empty()) continue;
        block.box = block.lines.front().box;
        for (const TRawLine& line : block.lines) block.box.Unite(line.box);
    }
}

}  // namespace engine
