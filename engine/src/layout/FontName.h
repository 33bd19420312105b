// Family names as a word processor knows them, from PDF font names.
#pragma once

#include <string>

namespace engine {

struct TFontFace {
    std::string family;  // "Arial", "Times New Roman"
    bool bold = false;
    bool italic = false;
};

// "ABCDEF+Arial-BoldMT" -> {"Arial", bold}. Drops the subset prefix, reads
// the style from the suffix after '-' or ',', strips PostScript endings
// ("MT", "PS", "PSMT") and spaces out known compound names.
TFontFace CleanFontName(const std::string& pdfName);

}  // namespace engine
