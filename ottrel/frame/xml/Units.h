// Units of the written document: twips, half-points, colours, VML lengths.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace nsDOCX {

// Twentieths of a point: trunc(points x 20 + 0.5). Values that are not
// numbers count as 0; huge ones are held inside the 32-bit range so a bad
// coordinate never turns into undefined arithmetic.
inline int32_t Twips(double points) {
    double v = points * 20.0 + 0.5;
    if (!std::isfinite(v)) return std::isnan(v) ? 0 : (v > 0 ? INT32_MAX : INT32_MIN);
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

inline std::string TwipsText(double points) { return std::to_string(Twips(points)); }

// Six lower-case hexadecimal digits, "%06lx".
inline std::string ColorHex(uint8_t r, uint8_t g, uint8_t b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%06lx", static_cast<unsigned long>((r << 16) | (g << 8) | b));
    return buf;
}

}  // namespace nsDOCX
