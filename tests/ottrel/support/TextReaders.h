// Readers of text positions for end-to-end tests: the words of a PDF with
// their boxes (poppler's pdftotext -bbox) and the hyperlink targets of a
// DOCX (python-docx).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ottrel_test {

struct PdfWord {
    int page = 0;  // 1-based
    std::string text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;  // points, y downward
};

// Every word of the PDF in reading order; empty when pdftotext fails.
std::vector<PdfWord> PdfWords(const std::filesystem::path& pdf);

// Targets of the external hyperlink relationships, as python-docx reads
// them, one per line in relationship-id order; the error text on failure is
// returned in `error`.
std::vector<std::string> DocxHyperlinkTargets(const std::filesystem::path& docx, std::string* error = nullptr);

}  // namespace ottrel_test
