// Extraction and layout on small PDFs written by the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "TestPdf.h"
#include "layout/PageBuilder.h"
#include "layout/PageExtract.h"
#include "pdf/PdfSource.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using enginetest::Text;
using enginetest::WritePdf;

// Extracts page 1 of a one-page PDF with this content.
bool ExtractOne(const std::string& content, TRawPage& raw) {
    fs::path dir = fs::temp_directory_path() / ("engine-extract-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string pdf = WritePdf(dir / "page.pdf", {content});
    TPdfSource source;
    if (source.Open(pdf, "", "") != 1) return false;
    std::string error;
    bool ok = ExtractPage(source.Context(), source.Document(), 0, nullptr, raw, error);
    fs::remove_all(dir);
    return ok;
}

TEST(Extract, DropsPageBackgroundAndDrawingOutsideThePage) {
    TRawPage raw;
    ASSERT_TRUE(ExtractOne("1 1 1 rg 0 0 612 792 re f "          // white page background
                           "0 0 0 RG 1 w -30 -30 m -10 -30 l S "  // printer's mark off the page
                           "0 0 1 RG 2 w 72 100 m 300 100 l S "   // a rule on the page
                           "0 1 0 rg 100 200 50 20 re f",         // a filled box
                           raw));
    ASSERT_EQ(raw.paths.size(), 2u);
    EXPECT_TRUE(raw.paths[0].stroked);
    EXPECT_EQ(raw.paths[0].strokeRgb, 0x0000FFu);
    EXPECT_FLOAT_EQ(raw.paths[0].lineWidth, 2);
    EXPECT_NEAR(raw.paths[0].box.y0, 692, 0.01);  // y measured from the top
    EXPECT_TRUE(raw.paths[1].filled);
    EXPECT_TRUE(raw.paths[1].closed);
    EXPECT_EQ(raw.paths[1].fillRgb, 0x00FF00u);
    EXPECT_LT(raw.paths[0].z, raw.paths[1].z);
}

TEST(Extract, TextRunsCarryFontSizeColourAndRotation) {
    TRawPage raw;
    ASSERT_TRUE(ExtractOne("1 0 0 rg " + Text("Hello red") + " 0 0 0 rg BT /F1 10 Tf 0 1 -1 0 300 300 Tm (Up) Tj ET",
                           raw));
    nsVHPDF::TSmartPtr<nsVHPDF::TFmtPage> page = LayOutPage(raw);
    std::string dump = DumpPage(*page);
    EXPECT_NE(dump.find("'Helvetica' 12.0 -- #ff0000 \"Hello red\""), std::string::npos) << dump;
    // The rotated line sits on the floating layer, before the flow.
    size_t up = dump.find("\"Up\""), flow = dump.find("block");
    EXPECT_NE(up, std::string::npos) << dump;
    EXPECT_LT(up, flow) << dump;
    EXPECT_EQ(PageText(*page), u"Hello red\nUp\n");
}

// The picture's area stays blank (MuPDF draws nothing for it); the rest of
// the page is read.
TEST(Extract, ImageThatDoesNotDecodeDoesNotStopThePage) {
    TRawPage raw;
    ASSERT_TRUE(ExtractOne("q 100 0 0 100 72 600 cm /Im1 Do Q " + Text("still here"), raw));
    ASSERT_EQ(raw.blocks.size(), 1u);
    EXPECT_EQ(PageText(*LayOutPage(raw)), u"still here\n");
}

}  // namespace
}  // namespace engine
