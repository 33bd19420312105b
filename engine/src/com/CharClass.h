// Character classes without the C library's locale: the engine may run in
// the "C" locale, where no letter beyond ASCII is one.
#pragma once

namespace engine {

inline bool IsSpace(char16_t c) { return c == u' ' || c == 0xA0 || c == 0x3000 || c == u'\t'; }
inline bool IsHyphen(char16_t c) { return c == u'-' || c == 0x2010 || c == 0xAD; }
inline bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Lower- and upper-case letters of the Latin, Greek and Cyrillic alphabets.
inline bool IsLower(char16_t c) {
    if (c < 0x80) return c >= u'a' && c <= u'z';
    if (c >= 0xDF && c <= 0xFF) return c != 0xF7;
    if (c >= 0x100 && c <= 0x17F) return c % 2 == 1;
    return (c >= 0x3B1 && c <= 0x3C9) || (c >= 0x430 && c <= 0x45F);
}
inline bool IsUpper(char16_t c) {
    if (c < 0x80) return c >= u'A' && c <= u'Z';
    if (c >= 0xC0 && c <= 0xDE) return c != 0xD7;
    if (c >= 0x100 && c <= 0x17F) return c % 2 == 0;
    return (c >= 0x391 && c <= 0x3A9) || (c >= 0x400 && c <= 0x42F);
}

}  // namespace engine
