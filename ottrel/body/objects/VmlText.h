// Number forms of the VML and table markup the object writers produce.
#pragma once

#include <cstdint>
#include <string>

namespace nsDOCX {

// "%g": six significant digits, no trailing zeros. A value that is not a
// number is written as 0 so a bad coordinate cannot spoil a style string.
std::string VmlNumber(double v);
// "%.9g", the same rule for values that are not numbers.
std::string VmlNumber9(double v);
// Hundredths of a point: trunc(v x 100 + 0.5), held inside the 32-bit range.
int32_t PathUnits(double points);
// a + b + c in 32-bit arithmetic (wrapping), as a signed result.
int32_t WrapAdd(int64_t a, int64_t b, int64_t c);

}  // namespace nsDOCX
