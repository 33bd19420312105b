// Small PDFs written by the tests themselves, for cases the corpus lacks.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace enginetest {

// One 612 x 792 page per content stream, a correct cross-reference table,
// Helvetica as /F1 and an image /Im1 whose JPEG data is garbage. With
// `brokenPage`, the page tree ends in a loop back to itself, which cannot be
// loaded as a page. Returns the path.
std::string WritePdf(const std::filesystem::path& path, const std::vector<std::string>& contents,
                     bool brokenPage = false, const std::string& mediaBox = "0 0 612 792");

// Two pages of tiny pictures on a grid: page 1 draws one 2 x 2 image
// XObject `sameImage` times, page 2 draws `inlineImages` inline images, each
// an image of its own. Returns the path.
std::string WriteImageGridPdf(const std::filesystem::path& path, int sameImage, int inlineImages);

// A content-stream line showing `words` at y.
std::string Text(const char* words, float y = 720);

}  // namespace enginetest
