// UTF-16 <-> UTF-8 for the platform libraries (no Qt here).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Unpaired surrogates become U+FFFD.
std::string ToUtf8(const char16_t* text);
std::string ToUtf8(std::u16string_view text);
// Invalid bytes (also overlong forms and encoded surrogates) become U+FFFD.
std::u16string ToUtf16(std::string_view text);

// Appends one code point.
void AppendUtf8(std::string& out, char32_t c);
void AppendUtf16(std::u16string& out, char32_t c);

// Copies `text` into `buffer` of `size` units, truncated, always terminated
// (nothing is written when size <= 0).
void CopyTerminated(const std::u16string& text, char16_t* buffer, int size);

}  // namespace platform
