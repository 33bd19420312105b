/*
 * Converts point values into the text and integer forms used in VML markup; non-finite values
 * become 0 and out-of-range values are held at the 32-bit limits.
 */
#include "VmlText.h"

#include <cmath>
#include <cstdio>

namespace nsDOCX {

namespace {
std::string Format(const char* format, double v) {
    if (!std::isfinite(v)) v = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}
}  // namespace

std::string VmlNumber(double v) { return Format("%g", v); }

std::string VmlNumber9(double v) { return Format("%.9g", v); }

int32_t PathUnits(double points) {
    double v = points * 100.0 + 0.5;
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t WrapAdd(int64_t a, int64_t b, int64_t c) {
    // Adding as unsigned wraps modulo 2^32 with no overflow, and the cast reads the bits back as
    // signed; e.g. 2147483647 + 1 + 0 gives -2147483648.
    uint32_t sum = static_cast<uint32_t>(a) + static_cast<uint32_t>(b) + static_cast<uint32_t>(c);
    return static_cast<int32_t>(sum);
}

}  // namespace nsDOCX
