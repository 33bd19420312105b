// One page with a merged 3 x 3 table, a red picture, a filled blue polygon
// and a vertical text box, written through the plug-in as the engine loads
// it, converted by LibreOffice and checked in poppler's rendering and text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "RedJpeg.h"
#include "pagemodel/FmtData.h"
#include "support/PageModelBuilder.h"
#include "support/Readers.h"
#include "support/TextReaders.h"

namespace fs = std::filesystem;
using namespace nsVHPDF;
using namespace ottrel_test;

namespace {

constexpr int kDpi = 144;  // two pixels per point
constexpr double kPixelsPerPoint = kDpi / 72.0;
constexpr double kTolerance = 2;  // points
constexpr double kHeadingTolerance = 3;  // points, as for flowing text

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// A binary PPM (P6, 8 bits) as pdftoppm writes it.
Image ReadPpm(const fs::path& path) {
    Image img;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> img.width >> img.height >> maxValue;
    in.get();
    if (magic != "P6" || maxValue != 255 || img.width <= 0 || img.height <= 0) return {};
    img.rgb.resize(static_cast<size_t>(img.width) * img.height * 3);
    in.read(reinterpret_cast<char*>(img.rgb.data()), static_cast<std::streamsize>(img.rgb.size()));
    return in ? img : Image{};
}

struct Extent {
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;  // points
    long pixels = 0;
};

// Where the pixels of a colour lie on the page, in points.
template <class Match>
Extent ExtentOf(const Image& img, Match match) {
    Extent e;
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = &img.rgb[(static_cast<size_t>(y) * img.width + x) * 3];
            if (!match(p[0], p[1], p[2])) continue;
            ++e.pixels;
            e.left = std::min(e.left, x / kPixelsPerPoint);
            e.top = std::min(e.top, y / kPixelsPerPoint);
            e.right = std::max(e.right, (x + 1) / kPixelsPerPoint);
            e.bottom = std::max(e.bottom, (y + 1) / kPixelsPerPoint);
        }
    }
    return e;
}

void ExpectCovers(const Extent& e, const TFmtBox& box, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(e.left, box.x, kTolerance);
    EXPECT_NEAR(e.top, box.y, kTolerance);
    EXPECT_NEAR(e.right, box.right(), kTolerance);
    EXPECT_NEAR(e.bottom, box.bottom(), kTolerance);
    // Filled, not just outlined: nearly every pixel of the box has the colour.
    const double area = box.width * box.height * kPixelsPerPoint * kPixelsPerPoint;
    EXPECT_GT(e.pixels, 0.95 * area);
}

TFmtDataPtr Line(float x0, float y0, float x1, float y1) {
    TSmartPtr<TFmtLineTo> l(new TFmtLineTo);
    l->x0 = x0, l->y0 = y0, l->x1 = x1, l->y1 = y1;
    return l;
}

// A 3 x 3 table of 100 x 24 point cells at (72, 300); row 0, columns 1 and
// 2 are one merged cell. Cell texts are "Rr" + "Cc".
TSmartPtr<TFmtTable> MergedTable(const TFmtTextAttrPtr& attr, std::vector<std::string>* texts) {
    TSmartPtr<TFmtTable> table(new TFmtTable);
    const float x0 = 72, y0 = 300, w = 100, h = 24;
    table->box = Box(x0, y0, 3 * w, 3 * h);
    table->box.zorder = 3;
    for (int r = 0; r < 3; ++r) {
        std::vector<TFmtDataPtr> row;
        for (int c = 0; c < 3; ++c) {
            TSmartPtr<TFmtShow> cell(new TFmtShow);
            cell->box = Box(x0 + c * w, y0 + r * h, w, h);
            row.push_back(cell);
        }
        table->rows.push_back(row);
    }
    auto addCell = [&](int r0, int c0, int c1, const std::string& text) {
        TFmtMergeRecordPtr m(new TFmtMergeRecord);
        m->firstRow = m->lastRow = r0;
        m->firstCol = c0;
        m->lastCol = c1;
        TFmtPenPtr pen(new TFmtPen);
        pen->enabled = 1;
        m->left = m->top = m->right = m->bottom = pen;
        std::u16string text16(text.begin(), text.end());
        auto piece = MeasuredText(text16, x0 + c0 * w + 4, y0 + r0 * h + 5, attr);
        m->content = Element(kElemBlock, {Paragraph({piece})}, Box(x0 + c0 * w, y0 + r0 * h, w, h));
        table->merges.push_back(m);
        texts->push_back(text);
    };
    addCell(0, 0, 0, "R1C1");
    addCell(0, 1, 2, "R1C23");
    for (int r = 1; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            addCell(r, c, c, "R" + std::to_string(r + 1) + "C" + std::to_string(c + 1));
    return table;
}

// Writes `pages` to `docx` through the plug-in, as the engine drives it;
// false when the plug-in does not load or open.
bool WriteDocx(const fs::path& docx, const std::vector<TSmartPtr<TFmtPage>>& pages) {
    PluginLoader plugin;
    if (!plugin.Loaded()) return false;
    CFileItr* adapter = plugin.NewAdapter();
    if (!adapter) return false;
    std::u16string path = docx.u16string();
    if (adapter->Open(&path, 2) < 0) {
        adapter->Release();
        return false;
    }
    struct {
        int32_t first, count;
    } range{0, static_cast<int32_t>(pages.size())};
    adapter->SetParam(kParamPageCount, reinterpret_cast<intptr_t>(&range));
    bool written = true;
    for (size_t i = 0; i < pages.size(); ++i)
        written = adapter->PutPage(static_cast<int32_t>(i + 1), pages[i].get(), nullptr) == 1 && written;
    adapter->Close();
    adapter->Release();
    return written;
}

TEST(ObjectsE2E, TablePicturePolygonAndTextBoxReachThePdf) {
    const fs::path dir = fs::temp_directory_path() / ("ottrel_e2e_objects_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path docx = dir / "objects.docx";

    const TFmtTextAttrPtr attr = Attr(u"Arial", 11);
    std::vector<std::string> cellTexts;
    const TFmtBox pictureBox = Box(300, 80, 100, 60);
    const TFmtBox polygonBox = Box(430, 80, 120, 60);

    TSmartPtr<TFmtJpeg> picture(new TFmtJpeg);
    picture->box = pictureBox;
    picture->box.zorder = 1;
    picture->pixelWidth = picture->pixelHeight = 16;
    picture->data = RedJpegBytes();

    TSmartPtr<TFmtPolygon> polygon(new TFmtPolygon);
    polygon->box = polygonBox;
    polygon->box.zorder = 2;
    polygon->style.brush.enabled = 1;
    polygon->style.brush.color = {0, 0, 255};
    const float l = polygonBox.x, t = polygonBox.y, r = polygonBox.right(), b = polygonBox.bottom();
    polygon->segments = {Line(l, t, r, t), Line(r, t, r, b), Line(r, b, l, b), Line(l, b, l, t)};

    // A line of text turned by 90 degrees, written as a vertical text box.
    auto sideways = MeasuredText(u"Sideways", 100, 520, attr);
    TFmtBox& sb = sideways->box;
    std::swap(sb.width, sb.height);
    sb.m[0][0] = 0, sb.m[0][1] = 1, sb.m[1][0] = -1, sb.m[1][1] = 0;
    auto textBox = Paragraph({sideways});

    auto floating = Element(0, {MergedTable(attr, &cellTexts), picture, polygon, textBox}, Box(0, 0, 612, 792));
    // The page is a column, as the engine lays pages out: its flow starts
    // at the top margin. The heading's paragraph anchors the text box, the
    // picture and the polygon ahead of its own run.
    const float headingX = 72, headingY = 40;
    auto page = Page(612, 792, 36, {Paragraph({MeasuredText(u"Heading", headingX, headingY, attr)})});
    page->elementType = kElemColumn;
    page->subElement = floating;

    ASSERT_TRUE(WriteDocx(docx, {page}));

    CommandResult listing = ottrel_test::Run("unzip -l " + Quote(docx.string()));
    EXPECT_NE(listing.output.find("word/media/picture"), std::string::npos) << listing.output;
    EXPECT_EQ(PythonDocxError(docx), "");

    const fs::path pdf = ConvertToPdf(docx, dir / "pdf");
    ASSERT_FALSE(pdf.empty());

    CommandResult render = ottrel_test::Run("pdftoppm -r " + std::to_string(kDpi) + " -f 1 -l 1 " + Quote(pdf.string()) + " " +
                               Quote((dir / "page").string()));
    ASSERT_EQ(render.status, 0) << render.output;
    fs::path ppm;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".ppm") ppm = entry.path();
    const Image img = ReadPpm(ppm);
    ASSERT_GT(img.width, 0) << ppm;

    ExpectCovers(ExtentOf(img, [](int r, int g, int b) { return r > 180 && g < 80 && b < 80; }), pictureBox,
                 "red picture");
    ExpectCovers(ExtentOf(img, [](int r, int g, int b) { return b > 180 && r < 80 && g < 80; }), polygonBox,
                 "blue polygon");

    // Every cell text, in row order.
    std::vector<PdfWord> words = PdfWords(pdf);
    std::string all;
    for (const PdfWord& w : words) all += w.text + " ";
    size_t previous = 0;
    for (const std::string& text : cellTexts) {
        auto it = std::find_if(words.begin(), words.end(), [&](const PdfWord& w) { return w.text == text; });
        ASSERT_NE(it, words.end()) << text << " missing in: " << all;
        const size_t index = static_cast<size_t>(it - words.begin());
        EXPECT_GE(index, previous) << text << " out of order in: " << all;
        previous = index;
    }
    EXPECT_NE(all.find("Sideways"), std::string::npos) << all;
    EXPECT_NE(all.find("Heading"), std::string::npos) << all;
    // The heading stays where the model put it, not shifted by the lines
    // of the text box written into its paragraph before it.
    auto heading = std::find_if(words.begin(), words.end(), [](const PdfWord& w) { return w.text == "Heading"; });
    ASSERT_NE(heading, words.end()) << "Heading missing in: " << all;
    std::printf("heading at (%.2f, %.2f) pt\n", heading->xMin, heading->yMin);
    EXPECT_NEAR(heading->xMin, headingX, kHeadingTolerance);
    EXPECT_NEAR(heading->yMin, headingY, kHeadingTolerance);

    if (!HasFailure()) fs::remove_all(dir);
}

// A table the engine placed on a later page, well below the page's top,
// reaches the reader on its own page at its own place: written ahead of
// the page's paragraphs it followed the previous page's section break and
// was drawn there, and a page-anchored offset was put at the page's top.
TEST(ObjectsE2E, PlacedTableOnASecondPageStaysAtItsPlace) {
    const fs::path dir = fs::temp_directory_path() / ("ottrel_e2e_table_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path docx = dir / "table.docx";
    const TFmtTextAttrPtr attr = Attr(u"Arial", 11);

    auto pageWith = [&](const std::u16string& heading, TFmtDataPtr floating) {
        auto page = Page(612, 792, 36, {Paragraph({MeasuredText(heading, 72, 40, attr)})});
        page->elementType = kElemColumn;
        page->subElement = floating;
        return page;
    };
    std::vector<std::string> cellTexts;
    TSmartPtr<TFmtTable> table = MergedTable(attr, &cellTexts);
    table->pagePlaced = 1;
    auto first = pageWith(u"First", TFmtDataPtr());
    auto second = pageWith(u"Second", Element(0, {table}, Box(0, 0, 612, 792)));

    ASSERT_TRUE(WriteDocx(docx, {first, second}));
    EXPECT_EQ(PythonDocxError(docx), "");

    const fs::path pdf = ConvertToPdf(docx, dir / "pdf");
    ASSERT_FALSE(pdf.empty());
    const std::vector<PdfWord> words = PdfWords(pdf);
    auto find = [&](const std::string& text) {
        return std::find_if(words.begin(), words.end(), [&](const PdfWord& w) { return w.text == text; });
    };
    ASSERT_NE(find("Second"), words.end());
    EXPECT_EQ(find("Second")->page, 2);
    for (const char* text : {"R1C1", "R3C3"}) {
        auto cell = find(text);
        ASSERT_NE(cell, words.end()) << text;
        EXPECT_EQ(cell->page, 2) << text;
    }
    // R1C1 sits 5 pt into the table's first cell at (72, 300); R3C3 two
    // rows of 24 pt and two columns of 100 pt further.
    EXPECT_NEAR(find("R1C1")->yMin, 305, 2 * kTolerance);
    EXPECT_NEAR(find("R1C1")->xMin, 76, 2 * kTolerance);
    EXPECT_NEAR(find("R3C3")->yMin, 353, 2 * kTolerance);
    EXPECT_NEAR(find("R3C3")->xMin, 276, 2 * kTolerance);

    if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
