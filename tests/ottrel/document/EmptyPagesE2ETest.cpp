// A document of empty pages of three sizes, written through the plug-in
// as the engine loads it, read back by real readers.
#include <gtest/gtest.h>
#include <unistd.h>

#include "pagemodel/FmtData.h"
#include "support/Readers.h"

namespace fs = std::filesystem;
using namespace ottrel_test;

namespace {

// Writes three pages through the loaded plug-in, which must report version 0x00110210. The file is
// then checked by unzip -t and python-docx and converted to PDF. Each PDF page must match its
// expected size within 1 pt: 2000 pt widths are clamped to 1583.9, and odd pages gain 0.05 in
// height.
TEST(EmptyPagesE2E, ThreeSizesOpenInRealReaders) {
    const fs::path dir = fs::temp_directory_path() / ("ottrel_e2e_pages_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path docx = dir / "pages.docx";

    PluginLoader plugin;
    ASSERT_TRUE(plugin.Loaded());
    uint32_t version = 0;
    CFileItr* adapter = plugin.NewAdapter(&version);
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(version, 0x00110210u);

    struct Size {
        float width, height;
        double expectWidth, expectHeight;  // after clamping (+0.05 on odd pages)
    };
    const Size sizes[] = {{612, 792, 612, 792.05}, {842, 595, 842, 595}, {2000, 1000, 1583.9, 1000.05}};

    std::u16string path = docx.u16string();
    ASSERT_EQ(adapter->Open(&path, 2), 1);
    // A first/count pair of {0, 3} is passed by address through SetParam 110, which must return 0.
    struct { int32_t first, count; } pages{0, 3};
    ASSERT_EQ(adapter->SetParam(110, reinterpret_cast<intptr_t>(&pages)), 0);
    int number = 1;
    for (const Size& s : sizes) {
        nsVHPDF::TSmartPtr<nsVHPDF::TFmtPage> page(new nsVHPDF::TFmtPage);
        page->geometry.pageBox = {0, 0, s.width, s.height};
        page->geometry.contentBox = {36, 36, s.width - 72, s.height - 72};
        adapter->PutPage(number++, page.get(), nullptr);
    }
    // Close comes before Release here, so the package is finished before the readers open it.
    adapter->Close();
    adapter->Release();

    CommandResult zip = ottrel_test::Run("unzip -t " + Quote(docx.string()));
    EXPECT_EQ(zip.status, 0) << zip.output;
    EXPECT_EQ(PythonDocxError(docx), "");

    fs::path pdf = ConvertToPdf(docx, dir / "pdf");
    ASSERT_FALSE(pdf.empty());
    std::vector<PdfPageSize> got = PdfPageSizes(pdf);
    ASSERT_EQ(got.size(), 3u);
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].width, sizes[i].expectWidth, 1.0) << "page " << i + 1;
        EXPECT_NEAR(got[i].height, sizes[i].expectHeight, 1.0) << "page " << i + 1;
    }
    fs::remove_all(dir);
}

}  // namespace
