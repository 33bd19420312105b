// Font metrics service: which faces are installed, which script a text is
// written in, which face stands in for a script, and how wide a text is.
//
// Installed faces: fontconfig has a family of exactly that name, or a family
// that fontconfig's configuration declares metric-compatible with it
// (Carlito for Calibri, Liberation Sans for Arial, ...). Widths come from
// FreeType at an em of 1000, scaled to the size in points.
//
// Results are cached per face name and per (face, bold, italic) until
// ClearFontMetricsCache(); the cache never changes an answer. Single thread.
#pragma once

#include <string>
#include <string_view>

namespace nsDOCX {

// Script classes of ClassifyScript; 1 is never produced.
enum EScriptClass : int {
    kScriptChinese = 0,
    kScriptJapanese = 2,
    kScriptKorean = 3,
    kScriptThai = 4,
    kScriptNone = 5,
};

// The family fontconfig picks for the desktop's sans-serif; "Times New
// Roman" when fontconfig has no answer.
std::u16string DefaultUiFontName();

// True when the face is installed (exact family name, case-sensitive, or a
// metric-compatible family). An empty name is not installed.
bool IsFontInstalled(std::u16string_view name);

// True when every code unit is <= U+0100 or in U+EA60..U+FAFF.
bool IsLatinOnly(std::u16string_view text);

// True when the text is of one script; *scriptClass gets the class (also on
// false, as far as the scan got). A NUL ends the text.
bool ClassifyScript(std::u16string_view text, int* scriptClass);

// The face that shows a script: for CJK "宋体", for Thai the first available
// of "Cordia New", "CordiaUPC", "Tahoma", "Browallia New"; otherwise
// "Arial Unicode MS" when installed, else DefaultUiFontName(). A Windows
// candidate counts as available when installed or when fontconfig has a
// family for the script's language, which then stands in for measuring.
// Never empty.
std::u16string ChooseFallbackFont(int scriptClass);

// True when the face can show every character of the text (installed, or a
// script stand-in, and its character set covers the text).
bool FaceCoversText(std::u16string_view face, std::u16string_view text);

// Width of the text in points at `size` points, in the face fontconfig
// matches when the named one is not installed (if that face has every
// character); 0 when no face measures it or the size is not a positive number.
float MeasureTextWidth(std::u16string_view face, float size, bool bold, bool italic,
                       std::u16string_view text);

// Drops every cached answer and open face (end of a document).
void ClearFontMetricsCache();

}  // namespace nsDOCX
