// Extraction and layout on small PDFs written by the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "TestPdf.h"
#include "adapters/PdfDocObject.h"
#include "com/Text.h"
#include "layout/PageBuilder.h"
#include "layout/PageExtract.h"
#include "pdf/PdfSource.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using enginetest::Text;
using enginetest::WritePdf;

fs::path TestDir() {
    fs::path dir = fs::temp_directory_path() / ("engine-extract-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

// Extracts page 1 of a one-page PDF with this content, MuPDF's errors going
// to the page's notes as the input document has them.
bool ExtractOne(const std::string& content, TRawPage& raw) {
    fs::path dir = TestDir();
    std::string pdf = WritePdf(dir / "page.pdf", {content});
    TPdfSource source;
    if (source.Open(pdf, "", "") != 1) return false;
    std::string error;
    TPdfSource::TNoteScope scope(source, raw.notes);
    bool ok = ExtractPage(source.Context(), source.Document(), 0, nullptr, raw, error);
    fs::remove_all(dir);
    return ok;
}

std::string Joined(const std::vector<std::string>& notes) {
    std::string all;
    for (const std::string& n : notes) all += n + "\n";
    return all;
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
    // The rotated line floats, held by the flow's block.
    size_t up = dump.find("\"Up\""), flow = dump.find("block"), layer = dump.find("float", flow);
    EXPECT_NE(up, std::string::npos) << dump;
    EXPECT_LT(flow, layer) << dump;
    EXPECT_LT(layer, up) << dump;
    EXPECT_EQ(PageText(*page), u"Hello red\nUp\n");
}

// What fails on a page costs that part of the page and leaves a note that
// says why; the rest of the page is read.
TEST(Extract, BrokenPartsOfAPageAreNotedAndTheRestIsRead) {
    struct Case {
        const char* name;
        std::string content;
        const char* note;  // start of the expected note; null: none
        std::u16string text;
    } cases[] = {
        {"clean page", Text("all fine"), nullptr, u"all fine\n"},
        // The image is drawn by our device callback; its JPEG data does not
        // decode, so MuPDF throws inside the callback.
        {"image that does not decode", "q 100 0 0 100 72 600 cm /Im1 Do Q " + Text("still here"),
         "image damaged: jpeg error", u"still here\n"},
        // MuPDF's interpreter catches the syntax error itself and goes on.
        {"content stream syntax error",
         Text("before") + " q 1 0 0 ] ) >> << /Im1 Do BI /W 4 EI Q Q Q " + Text("after", 600), "mupdf: ",
         u"before\nafter\n"},
    };
    for (const Case& c : cases) {
        TRawPage raw;
        ASSERT_TRUE(ExtractOne(c.content, raw)) << c.name;
        if (c.note) {
            ASSERT_FALSE(raw.notes.empty()) << c.name;
            EXPECT_EQ(raw.notes[0].rfind(c.note, 0), 0u) << c.name << "\n" << Joined(raw.notes);
            EXPECT_GT(raw.notes[0].size(), std::strlen(c.note)) << c.name << ": the note gives the reason";
        } else {
            EXPECT_TRUE(raw.notes.empty()) << c.name << "\n" << Joined(raw.notes);
        }
        EXPECT_EQ(PageText(*LayOutPage(raw)), c.text) << c.name;
    }
}

// Notes are kept per document and page, for the driver to ask after.
TEST(Extract, InputDocumentKeepsTheNotesOfItsPages) {
    fs::path dir = TestDir();
    std::string pdf = WritePdf(dir / "three.pdf", {Text("one"), "q 100 0 0 100 72 600 cm /Im1 Do Q " + Text("two"),
                                                   Text("three")});
    auto* doc = new TPdfDocObject;
    int32_t pages = 0;
    ASSERT_EQ(doc->Open(ToUtf16(pdf).c_str(), kOpenSource, &pages), kS_OK);
    ASSERT_EQ(pages, 3);
    std::u16string text;
    for (int32_t p = 1; p <= 3; ++p) {
        nsVHPDF::TSmartPtr<nsVHPDF::TFmtPage> page;
        std::string error;
        std::vector<int32_t> warnings;
        ASSERT_EQ(doc->ReadPage(p, nullptr, page, error, warnings), TPdfDocObject::TReadResult::kOk) << error;
        text += PageText(*page);
    }
    EXPECT_EQ(text, u"one\ntwo\nthree\n");
    std::vector<TPageNote> notes = doc->PageNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].page, 2);
    EXPECT_EQ(notes[0].reason.rfind("image damaged: jpeg error", 0), 0u) << notes[0].reason;
    EXPECT_FALSE(doc->PageHasNotes(1));
    EXPECT_TRUE(doc->PageHasNotes(2));
    // A new document starts without notes.
    ASSERT_EQ(doc->Open(ToUtf16(pdf).c_str(), kOpenSource, &pages), kS_OK);
    EXPECT_TRUE(doc->PageNotes().empty());
    doc->Close();
    doc->Release();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace engine
