// The utilities library (libVHUtilities.so): customization values per
// interface language, opening web pages, decoding stored agent values.
// Texts are NUL-terminated UTF-16 (`char16_t`) except DecryptString, which
// works on the 8-bit texts of "Agent.ini" (UTF-8 here).
#pragma once

#include <cstdint>

extern "C" {

// Loads the customization file at `path`; non-zero on success. A later call
// replaces what an earlier one loaded; on failure nothing stays loaded.
int32_t LoadCustomizeXMLFileW(const char16_t* path);

// Looks `key` up for the language `language` (e.g. u"ENG"). Non-zero when
// the key exists for that language: its text is copied into `text`
// (`textSize` characters including the terminator, truncated when longer)
// and its type into `type` when `type` is not null.
int32_t ReadCustomizeInfoW(const char16_t* key, const char16_t* language, char16_t* text,
                           int32_t textSize, char16_t* type, int32_t typeSize);

// Opens `url` with the desktop's default handler (xdg-open), without waiting.
// Only http, https and mailto addresses are opened; others are ignored.
// `flag` is reserved (always 0).
void VHOpenURLW(const char16_t* url, int32_t flag);

// Turns a value as stored in "Agent.ini" into plain text in `out`
// (`outSize` bytes including the terminator). Unknown or damaged values
// give an empty text.
void DecryptString(char* out, int32_t outSize, const char* stored);

}

using LoadCustomizeXMLFileWFn = int32_t (*)(const char16_t*);
using ReadCustomizeInfoWFn = int32_t (*)(const char16_t*, const char16_t*, char16_t*, int32_t,
                                         char16_t*, int32_t);
using VHOpenURLWFn = void (*)(const char16_t*, int32_t);
using DecryptStringFn = void (*)(char*, int32_t, const char*);
