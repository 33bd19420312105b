/*
 * Builds small PDF files as plain text in memory and writes them to disk for the engine tests.
 * WriteObjects numbers the objects from 1 in the order given, records each object's byte offset
 * and appends the cross-reference table and trailer. WritePdf and WriteImageGridPdf put their
 * objects in a fixed order, because every reference such as "5 0 R" relies on that order. Stream
 * wraps data in a stream object with its /Length, and Text builds one content-stream line.
 */
#include "TestPdf.h"

#include <cstdio>
#include <fstream>
#include <functional>

namespace enginetest {

namespace {

// Numbered objects (1, 2, ...) with a cross-reference table; object 1 is
// the catalogue.
void WriteObjects(const std::filesystem::path& path, const std::vector<std::string>& objects) {
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (const std::string& body : objects) {
        // The offset is taken before the "N 0 obj" header because cross-reference entries point at
        // the header, and the object number is the count after the push, so the first object is 1.
        offsets.push_back(pdf.size());
        pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    }
    size_t xref = pdf.size();
    // Entry 0 is the free head of the list with generation 65535, so the table holds one more
    // entry than there are objects.
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    char line[32];
    for (size_t off : offsets) {
        // Each entry must be exactly 20 bytes: a 10-digit offset, a space, a 5-digit generation, a
        // space, "n", a space and a newline.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    // Binary mode keeps newlines from being translated, which would shift the recorded offsets.
    std::ofstream(path, std::ios::binary) << pdf;
}

std::string Stream(const std::string& dictionary, const std::string& data) {
    // /Length counts only the data, not the newline before "endstream".
    return "<< " + (dictionary.empty() ? "" : dictionary + " ") + "/Length " + std::to_string(data.size()) +
           " >>\nstream\n" + data + "\nendstream";
}

}  // namespace

std::string WritePdf(const std::filesystem::path& path, const std::vector<std::string>& contents, bool brokenPage,
                     const std::string& mediaBox) {
    std::vector<std::string> objects;
    size_t n = contents.size();
    std::string kids;
    // Objects 1 to 4 are the catalogue, the page tree, the font and the image, so page i is object
    // 5 + 2i and its content is 6 + 2i; two pages give "5 0 R 7 0 R".
    for (size_t i = 0; i < n; ++i) kids += std::to_string(5 + 2 * i) + " 0 R ";
    // Object 2 is the page tree itself, so this kid loops back to its parent.
    if (brokenPage) kids += "2 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Count " + std::to_string(n + (brokenPage ? 1 : 0)) + " /Kids [" + kids +
                      "] >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    objects.push_back(Stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceRGB "
                             "/BitsPerComponent 8 /Filter /DCTDecode",
                             "this is not JPEG data at all"));
    // The page and its content stream must be pushed in this order to match the numbers in kids
    // and /Contents.
    for (size_t i = 0; i < n; ++i) {
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [" + mediaBox + "] /Contents " +
                          std::to_string(6 + 2 * i) +
                          " 0 R /Resources << /Font << /F1 3 0 R >> /XObject << /Im1 4 0 R >> >> >>");
        objects.push_back(Stream("", contents[i]));
    }
    WriteObjects(path, objects);
    return path.string();
}

std::string WriteImageGridPdf(const std::filesystem::path& path, int sameImage, int inlineImages) {
    // Draws of a 2 x 2 point picture, 80 to a row, rows 9.5 points apart.
    auto grid = [](int count, const std::function<std::string(int)>& image) {
        std::string content;
        char place[64];
        for (int k = 0; k < count; ++k) {
            // "2 0 0 2 x y cm" scales the unit image to 2 x 2 points at (x, y); draw 81 falls in
            // column 1 of row 1, at x 42.5 and y 750.5.
            std::snprintf(place, sizeof place, "q 2 0 0 2 %.1f %.1f cm ", 36 + (k % 80) * 6.5, 760 - (k / 80) * 9.5);
            content += place + image(k) + " Q\n";
        }
        return content;
    };
    const std::string same = grid(sameImage, [](int) { return std::string("/Im1 Do"); });
    const std::string distinct = grid(inlineImages, [](int k) {
        char pixels[40];  // the first pixel differs from draw to draw
        // The first pixel's red and green come from the low and high bytes of k, so up to 65536
        // draws differ; k = 300 gives "2C0100".
        std::snprintf(pixels, sizeof pixels, "%02X%02X00 00FF00 0000FF FFFFFF>", k % 256, k / 256 % 256);
        return std::string("BI /W 2 /H 2 /CS /RGB /BPC 8 /F /AHx ID ") + pixels + " EI";
    });
    const std::string resources = " /Resources << /XObject << /Im1 3 0 R >> >> >>";
    // Object 3 is the shared image. Objects 4 and 6 are the pages, and 5 and 7 are their contents.
    WriteObjects(path, {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 2 /Kids [4 0 R 6 0 R] >>",
                        Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                               "/BitsPerComponent 8 /Filter /ASCIIHexDecode",
                               "FF000000FF000000FFFFFFFF>"),
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R" + resources,
                        Stream("", same),
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 7 0 R" + resources,
                        Stream("", distinct)});
    return path.string();
}

std::string Text(const char* words, float y) {
    // std::to_string of a float writes six decimals, so 720 becomes "720.000000".
    return "BT /F1 12 Tf 72 " + std::to_string(y) + " Td (" + words + ") Tj ET";
}

}  // namespace enginetest
