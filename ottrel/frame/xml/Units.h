// Units of the written document: twips, half-points, colours, VML lengths.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace nsDOCX {

// Holds v inside the 32-bit range; values that are not numbers count as 0,
// so a bad coordinate never turns into undefined arithmetic.
inline int32_t ClampToInt32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Twentieths of a point, rounded to the nearest (halves up, also below
// zero): the schema takes whole twips only.
inline int32_t Twips(double points) { return ClampToInt32(std::floor(points * 20.0 + 0.5)); }

// Half-points (font sizes, baseline shifts), rounded like twips.
inline int32_t HalfPoints(double points) { return ClampToInt32(std::floor(points * 2.0 + 0.5)); }

inline std::string TwipsText(double points) { return std::to_string(Twips(points)); }

// Six lower-case hexadecimal digits, "%06lx".
inline std::string ColorHex(uint8_t r, uint8_t g, uint8_t b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%06lx", static_cast<unsigned long>((r << 16) | (g << 8) | b));
    return buf;
}

}  // namespace nsDOCX
