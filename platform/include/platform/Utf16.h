// UTF-16 <-> UTF-8 for the platform libraries (no Qt here).
#pragma once

#include <string>

namespace platform {

// Unpaired surrogates become U+FFFD.
std::string ToUtf8(const char16_t* text);
std::string ToUtf8(const std::u16string& text);
// Invalid bytes become U+FFFD.
std::u16string ToUtf16(const std::string& text);

// Copies `text` into `buffer` of `size` units, truncated, always terminated
// (nothing is written when size <= 0).
void CopyTerminated(const std::u16string& text, char16_t* buffer, int size);

}  // namespace platform
