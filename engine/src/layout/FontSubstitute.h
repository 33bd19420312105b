// Families the machine can draw. A face the PDF names but the machine lacks
// gets the standard family of its kind as the alternate name, so that the
// producer measures and fits the text with a face readers really use.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// True when fontconfig lists a family of exactly that name (without letter
// case), or the family is one of the standard faces whose metric-compatible
// family is installed (Arial, Times New Roman, Courier New, Calibri, ...).
// Answers are cached for the process; thread-safe.
bool IsFamilyInstalled(const std::string& family);

// "" when `family` is installed or the text is not Latin, Greek or Cyrillic
// (other scripts are the producer's font fallback); otherwise "Courier New"
// for a monospaced face, "Times New Roman" for a serif one, else "Arial".
std::string SubstituteFamily(const std::string& family, bool serif, bool monospaced, std::u16string_view text);

}  // namespace engine
