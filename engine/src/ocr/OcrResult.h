// What recognition found on a page picture, in pixels of that picture
// (origin top-left, y downward).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct TGreyImage {
    int width = 0, height = 0;
    float dpi = 0;
    std::vector<uint8_t> pixels;  // one byte a pixel, rows without padding
};

struct TPixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int Width() const { return x1 - x0; }
    int Height() const { return y1 - y0; }
};

struct TOcrWord {
    std::string text;  // UTF-8
    TPixelBox box;
    // Baseline from (baseX0, baseY0) to (baseX1, baseY1); hasBaseline false
    // when the recogniser gave none.
    bool hasBaseline = false;
    int baseX0 = 0, baseY0 = 0, baseX1 = 0, baseY1 = 0;
    float confidence = 0;  // 0..100
    // The text line's height above the baseline (x-height plus ascender
    // rise) and its descender depth (negative), both in pixels.
    float rowHeight = 0, descenders = 0;
    int block = 0, line = 0;  // the block and the line (page-wide) it sits in
};

struct TOcrResult {
    std::vector<TOcrWord> words;  // in reading order
    std::vector<TPixelBox> figures;  // blocks the layout analysis calls pictures
};

}  // namespace engine
