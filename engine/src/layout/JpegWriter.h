// Baseline JPEG encoding of 8-bit RGB or grey samples (libjpeg).
#pragma once

#include <cstdint>
#include <vector>

namespace engine {

// components 1 (grey) or 3 (RGB); rows of width * components bytes, `stride`
// apart. False when libjpeg reports an error; `out` is then empty.
bool EncodeJpeg(const uint8_t* samples, int width, int height, int components, int stride, int quality,
                std::vector<uint8_t>& out);

}  // namespace engine
