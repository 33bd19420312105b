// UTF-8 / UTF-16 conversion at the engine's boundary.
#pragma once

#include <string>

namespace engine {

// Unpaired surrogates become U+FFFD.
std::string ToUtf8(std::u16string_view s);
// Invalid sequences become U+FFFD.
std::u16string ToUtf16(std::string_view s);
// Appends one code point as UTF-16.
void AppendUtf16(std::u16string& out, char32_t c);
// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace engine
