/*
 * Turns a PDF font name into a family name plus bold and italic flags, in a fixed order of steps:
 * drop a subset prefix of six capitals and '+', split off the style text after the first '-' or
 * ',', strip one PostScript ending, then either swap a known packed name for its spaced family or
 * peel one trailing style word into the style text. Bold and italic are then read from the
 * collected style text, ignoring letter case.
 */
#include "layout/FontName.h"

#include <cctype>
#include <cstring>

namespace engine {
namespace {

// The tail must be strictly shorter than the name, so a name that is only "MT" or "Bold" is never
// cut down to nothing.
bool EndsWith(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    return s.size() > n && s.compare(s.size() - n, n, tail) == 0;
}

// Both sides are lowered byte by byte, so the match ignores ASCII letter case only.
bool ContainsNoCase(const std::string& s, const char* word) {
    std::string a, b = word;
    for (char c : s) a += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : b) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return a.find(b) != std::string::npos;
}

// Style words that may end a family name without a separator.
const char* const kStyleWords[] = {"BoldItalic", "BoldOblique", "Bold", "Italic", "Oblique", "Regular", "Roman"};

struct TKnownName {
    const char* packed;
    const char* family;
};
const TKnownName kKnownNames[] = {
    {"TimesNewRoman", "Times New Roman"}, {"CourierNew", "Courier New"},
    {"ArialNarrow", "Arial Narrow"},       {"ArialBlack", "Arial Black"},
    {"ArialUnicodeMS", "Arial Unicode MS"}, {"BookAntiqua", "Book Antiqua"},
    {"CenturyGothic", "Century Gothic"},   {"ComicSansMS", "Comic Sans MS"},
    {"TrebuchetMS", "Trebuchet MS"},       {"SegoeUI", "Segoe UI"},
    {"LucidaConsole", "Lucida Console"},   {"PalatinoLinotype", "Palatino Linotype"},
    {"FranklinGothic", "Franklin Gothic"}, {"GillSans", "Gill Sans"},
    {"MicrosoftYaHei", "Microsoft YaHei"}, {"LiberationSans", "Liberation Sans"},
    {"LiberationSerif", "Liberation Serif"}, {"LiberationMono", "Liberation Mono"},
    {"DejaVuSans", "DejaVu Sans"},         {"DejaVuSerif", "DejaVu Serif"},
    {"SourceSansPro", "Source Sans Pro"},  {"OpenSans", "Open Sans"},
};

}  // namespace

TFontFace CleanFontName(const std::string& pdfName) {
    std::string name = pdfName;
    // Subset prefix: six capitals and '+'.
    if (name.size() > 7 && name[6] == '+') {
        bool caps = true;
        for (int i = 0; i < 6; ++i) caps = caps && name[i] >= 'A' && name[i] <= 'Z';
        if (caps) name.erase(0, 7);
    }
    TFontFace face;
    std::string style;
    size_t cut = name.find_first_of("-,");
    if (cut != std::string::npos) {
        style = name.substr(cut + 1);
        name.erase(cut);
    }
    // "PSMT" is tried before "MT": on "TimesNewRomanPSMT", stripping "MT" first would leave
    // "TimesNewRomanPS", which matches no known name.
    for (const char* tail : {"PSMT", "MT", "PS"})
        if (EndsWith(name, tail)) {
            name.erase(name.size() - std::strlen(tail));
            break;
        }
    bool known = false;
    for (const TKnownName& k : kKnownNames)
        if (name == k.packed) {
            name = k.family;
            known = true;
            break;
        }
    // Known names skip this step, or "Times New Roman" would lose its trailing "Roman" as a style
    // word.
    if (!known)
        for (const char* word : kStyleWords)
            if (EndsWith(name, word)) {
                style += word;
                name.erase(name.size() - std::strlen(word));
                break;
            }
    // Example: "ABCDEF+Arial-BoldMT" loses its prefix, splits into name "Arial" and style
    // "BoldMT", and the style text contains "bold".
    face.bold = ContainsNoCase(style, "bold") || ContainsNoCase(style, "black") || ContainsNoCase(style, "heavy") ||
                ContainsNoCase(style, "semibold") || ContainsNoCase(style, "demi");
    face.italic = ContainsNoCase(style, "italic") || ContainsNoCase(style, "oblique");
    // A name with nothing before the separator, such as "-Bold", keeps the whole PDF name as its
    // family.
    face.family = name.empty() ? pdfName : name;
    return face;
}

}  // namespace engine
