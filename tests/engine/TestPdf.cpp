#include "TestPdf.h"

#include <cstdio>
#include <fstream>

namespace enginetest {

std::string WritePdf(const std::filesystem::path& path, const std::vector<std::string>& contents, bool brokenPage,
                     const std::string& mediaBox) {
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    auto object = [&](const std::string& body) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    size_t n = contents.size();
    std::string kids;
    for (size_t i = 0; i < n; ++i) kids += std::to_string(5 + 2 * i) + " 0 R ";
    if (brokenPage) kids += "2 0 R ";
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Count " + std::to_string(n + (brokenPage ? 1 : 0)) + " /Kids [" + kids + "] >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    std::string junk = "this is not JPEG data at all";
    object("<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
           "/Filter /DCTDecode /Length " + std::to_string(junk.size()) + " >>\nstream\n" + junk + "\nendstream");
    for (size_t i = 0; i < n; ++i) {
        object("<< /Type /Page /Parent 2 0 R /MediaBox [" + mediaBox + "] /Contents " + std::to_string(6 + 2 * i) +
               " 0 R /Resources << /Font << /F1 3 0 R >> /XObject << /Im1 4 0 R >> >> >>");
        object("<< /Length " + std::to_string(contents[i].size()) + " >>\nstream\n" + contents[i] + "\nendstream");
    }
    size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    char line[32];
    for (size_t off : offsets) {
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    std::ofstream(path, std::ios::binary) << pdf;
    return path.string();
}

std::string Text(const char* words, float y) {
    return "BT /F1 12 Tf 72 " + std::to_string(y) + " Td (" + words + ") Tj ET";
}

}  // namespace enginetest
