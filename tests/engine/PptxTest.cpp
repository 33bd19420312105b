// The PPTX producer on hand-built pages: slide sizes within PowerPoint's
// limits, the exact bytes of the fixed parts, the shapes a page becomes,
// and packages that are complete or absent.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "adapters/PptxProducer.h"
#include "adapters/pptx/DeckParts.h"
#include "adapters/pptx/SlideFileCreator.h"
#include "adapters/pptx/SlideGeometry.h"
#include "com/Text.h"
#include "engine/EngineInterfaces.h"

using namespace nsVHPDF;
using namespace engine;
using namespace engine::pptx;

namespace {

namespace fs = std::filesystem;

// A folder made unique by mkdtemp under the system temp directory, removed with its contents when
// the object goes away; if mkdtemp fails, m_path stays empty.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "pptx_test_XXXXXX").string();
        if (mkdtemp(pattern.data())) m_path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    // Joins a name under the folder with "/", giving a plain string the readers and the producer
    // accept.
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Reads a whole file as bytes; a file that cannot be opened gives an empty string, which the
// golden test checks for.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Golden(const std::string& name) {
    // The data folder comes from the DOKUMO_TEST_DATA macro, set outside this file.
    return std::string(DOKUMO_TEST_DATA) + "/golden/pptx/" + name;
}

// One member of a ZIP file, through unzip.
std::string ZipMember(const std::string& zip, const std::string& member) {
    // unzip -p writes the member to the pipe and its errors are discarded, so a missing archive or
    // member gives an empty string; both names are wrapped in single quotes.
    FILE* p = popen(("unzip -p '" + zip + "' '" + member + "' 2>/dev/null").c_str(), "r");
    if (!p) return {};
    std::string out;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Overlapping matches count too, since each search restarts one character after the last hit.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// ---- page models ----

TSmartPtr<TFmtPage> NewPage(float width, float height) {
    // A page with no children whose box, page box and content box all span width x height from the
    // origin.
    TSmartPtr<TFmtPage> page(new TFmtPage);
    page->box = TFmtBox{0, 0, width, height};
    page->geometry.pageBox = page->box;
    page->geometry.contentBox = page->box;
    return page;
}

TFmtDataPtr TextRun(const char16_t* text, float x, float y, float width, float size, int style = 0,
                TFmtRGB color = {0, 0, 0}, const char16_t* font = u"Arial") {
    auto* run = new TFmtText;
    TFmtDataPtr holder(run);
    // The run's box is 1.2 times the font size tall.
    run->box = TFmtBox{x, y, width, size * 1.2f};
    run->text = text;
    TFmtTextAttrPtr attr(new TFmtTextAttr);
    attr->fontName = font;
    attr->size = size;
    attr->style = style;
    attr->colorSet = 1;
    attr->color = color;
    run->attr = attr;
    return holder;
}

TFmtDataPtr Line(std::vector<TFmtDataPtr> runs) {
    auto* para = new TFmtElemNode;
    TFmtDataPtr holder(para);
    para->elementType = kElemParagraph;
    para->children = std::move(runs);
    return holder;
}

TFmtDataPtr Path(bool closed, const std::vector<std::pair<float, float>>& points, bool fill, TFmtBox box) {
    // A polygon when closed, a polyline otherwise, always with a blue 2-point pen, and with a
    // green brush only when fill is set.
    TFmtPath* path = closed ? static_cast<TFmtPath*>(new TFmtPolygon) : new TFmtPolyline;
    TFmtDataPtr holder(path);
    path->box = box;
    path->style.pen.enabled = 1;
    path->style.pen.width = 2;
    path->style.pen.color = {0, 0, 255};
    path->style.brush.enabled = fill ? 1 : 0;
    path->style.brush.color = {0, 128, 0};
    // Neighbouring points become straight segments, so n points give n - 1 segments.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        auto* l = new TFmtLineTo;
        l->x0 = points[i].first, l->y0 = points[i].second;
        l->x1 = points[i + 1].first, l->y1 = points[i + 1].second;
        path->segments.emplace_back(l);
    }
    return holder;
}

// A tiny JPEG-looking payload: the producer stores pictures as they come.
TFmtDataPtr Picture(TFmtBox box) {
    auto* image = new TFmtJpeg;
    TFmtDataPtr holder(image);
    image->box = box;
    image->data = {0xFF, 0xD8, 0xFF, 0xD9};
    return holder;
}

// ---- slide sizes ----

TEST(PptxGeometryTest, SlideSizeIsThePageWithinPowerPointsLimits) {
    // 914400 EMU to the inch; at 72 points to the inch kEmuPerPoint is 12700, as letter's 612
    // points becoming 7772400 shows.
    const int64_t inch = 914400;
    // A page up to 56 inches a side keeps its size. A longer side is scaled to 56 inches with the
    // other in proportion, so the 200 x 10 inch banner becomes 56 x 2.8 inches. The half-inch
    // label is scaled up whole until its short side is one inch, while the 100 x 0.5 inch strip
    // shrinks to 56 inches and has only its short side raised to one inch.
    struct {
        const char* name;
        float width, height;
        int64_t cx, cy;
    } const cases[] = {
        {"letter", 612, 792, 612 * kEmuPerPoint, 792 * kEmuPerPoint},
        {"slide 16:9", 720, 405, 720 * kEmuPerPoint, 405 * kEmuPerPoint},
        {"200 x 10 inch banner, scaled to 56 inches", 14400, 720, 56 * inch, 56 * inch / 20},
        {"24 x 80 inch poster, scaled on its long side", 1728, 5760, 56 * inch * 24 / 80, 56 * inch},
        {"half-inch label, scaled up", 36, 54, inch, inch * 3 / 2},
        {"thin strip: the short side clamped", 7200, 36, 56 * inch, inch},
        {"no size: letter", 0, 0, 7772400, 10058400},
    };
    for (const auto& c : cases) {
        const TSlideSize size = SlideSizeFor(c.width, c.height);
        // Two EMU of slack allow for rounding.
        EXPECT_NEAR(size.cx, c.cx, 2) << c.name;
        EXPECT_NEAR(size.cy, c.cy, 2) << c.name;
        EXPECT_GE(size.cx, kMinSlideSide) << c.name;
        EXPECT_LE(size.cy, kMaxSlideSide) << c.name;
    }
}

TEST(PptxGeometryTest, OtherPageSizesAreScaledToFitAndCentred) {
    const TSlideSize letter = SlideSizeFor(612, 792);
    // Page and slide the same size: one point is 12700 EMU, so 72 points land at 914400 with no
    // offset.
    const TPagePlacement same(612, 792, letter);
    EXPECT_EQ(same.X(72), 914400);
    EXPECT_EQ(same.Y(0), 0);
    // A landscape letter page on a portrait slide: 612/792 of its size, in
    // the middle of the height.
    const TPagePlacement landscape(792, 612, letter);
    EXPECT_EQ(landscape.X(0), 0);
    EXPECT_EQ(landscape.X(792), letter.cx);
    // The 792-wide page is scaled by 612/792 to fit across; its height shows as 612 x 612/792,
    // about 472.9 points, and what is left is split above and below.
    const int64_t shownHeight = std::llround(612.0 * 612 / 792 * kEmuPerPoint);
    EXPECT_NEAR(landscape.Y(0), (letter.cy - shownHeight) / 2, 1);
    EXPECT_NEAR(landscape.Length(100), std::llround(100.0 * 612 / 792 * kEmuPerPoint), 1);
}

// ---- fixed parts ----

TEST(PptxPartsTest, FixedPartsMatchTheirGoldenFiles) {
    // Writes the deck-wide parts for two slides of 720 x 540 points and two media types, then
    // compares each part with its golden file byte for byte.
    TempDir dir;
    TDeckRecord deck;
    deck.slideCount = 2;
    deck.slideSize = SlideSizeFor(720, 540);
    deck.mediaExtensions = {"jpeg", "png"};
    ASSERT_TRUE(WriteDeckParts(dir.Path(), deck));
    for (const char* part : {"[Content_Types].xml", "_rels/.rels", "ppt/presentation.xml", "ppt/_rels/presentation.xml.rels",
                             "ppt/presProps.xml", "ppt/viewProps.xml", "ppt/tableStyles.xml",
                             "ppt/slideMasters/slideMaster1.xml", "ppt/slideMasters/_rels/slideMaster1.xml.rels",
                             "ppt/slideLayouts/slideLayout1.xml", "ppt/slideLayouts/_rels/slideLayout1.xml.rels",
                             "ppt/theme/theme1.xml"}) {
        // Golden files sit in one folder under their file name, and the two part names handled
        // below are read under other names.
        std::string name = fs::path(part).filename().string();
        if (name == ".rels") name = "root.rels";
        if (name == "[Content_Types].xml") name = "content_types.xml";
        const std::string expected = ReadBytes(Golden(name));
        ASSERT_FALSE(expected.empty()) << "no golden file " << name;
        EXPECT_EQ(ReadBytes(dir / part), expected) << part;
    }
}

// ---- slides ----

class PptxSlideTest : public ::testing::Test {
protected:
    // Sets the slide size from the given page size, writes one slide for the page, keeps its shape
    // count, and reads back the slide file numbered by m_deck.slideCount after the write.
    std::string WriteSlide(const TFmtPage& page, float slideWidth, float slideHeight) {
        m_deck.slideSize = SlideSizeFor(slideWidth, slideHeight);
        CSlideFileCreator slide(m_dir.Path(), m_deck, page, m_noPicture);
        EXPECT_TRUE(slide.WriteSlide());
        m_shapes = slide.ShapeCount();
        return ReadBytes(m_dir / ("ppt/slides/slide" + std::to_string(m_deck.slideCount) + ".xml"));
    }
    std::string Rels() { return ReadBytes(m_dir / ("ppt/slides/_rels/slide" + std::to_string(m_deck.slideCount) + ".xml.rels")); }

    TempDir m_dir;
    TDeckRecord m_deck;
    const std::string m_noPicture;
    int m_shapes = 0;
};

// The first three runs follow one another and share a text box. The fourth starts 265 points after
// "world" ends, at 400, and gets a box of its own, so two shapes result.
TEST_F(PptxSlideTest, RunsBecomePositionedTextBoxesWithTheirLook) {
    auto page = NewPage(612, 792);
    page->children.push_back(Line({TextRun(u"Hello", 72, 100, 30, 12, kStyleBold, {255, 0, 0}),
                                   TextRun(u" ", 102, 100, 3, 12),
                                   TextRun(u"world", 105, 100, 30, 12, kStyleItalic),
                                   // a column further right: a box of its own
                                   TextRun(u"42.50", 400, 100, 28, 10, 0, {0, 0, 0}, u"Courier New")}));
    const std::string xml = WriteSlide(*page, 612, 792);
    EXPECT_EQ(m_shapes, 2);
    EXPECT_EQ(Count(xml, "txBox=\"1\""), 2u);
    // 72 pt = 914400 EMU; 100 pt = 1270000 EMU.
    EXPECT_NE(xml.find("<a:off x=\"914400\" y=\"1270000\" />"), std::string::npos) << xml;
    // 400 points x 12700 = 5080000 EMU.
    EXPECT_NE(xml.find("<a:off x=\"5080000\" y=\"1270000\" />"), std::string::npos) << xml;
    // Sizes are written in hundredths of a point: 12 points is 1200.
    EXPECT_NE(xml.find("sz=\"1200\" b=\"1\" dirty=\"0\">"), std::string::npos);
    EXPECT_NE(xml.find("sz=\"1200\" i=\"1\" dirty=\"0\">"), std::string::npos);
    EXPECT_NE(xml.find("<a:srgbClr val=\"FF0000\" />"), std::string::npos);
    EXPECT_NE(xml.find("<a:latin typeface=\"Courier New\" />"), std::string::npos);
    EXPECT_NE(xml.find("sz=\"1000\""), std::string::npos);
    EXPECT_NE(xml.find("<a:t>Hello</a:t>"), std::string::npos);
    EXPECT_NE(xml.find("<a:t> </a:t>"), std::string::npos) << "the space between words stays: " << xml;
    EXPECT_NE(xml.find("wrap=\"none\""), std::string::npos);
}

// A run holding two columns joined by blanks: a box per column, each where
// the page has its first character.
TEST_F(PptxSlideTest, ColumnsJoinedByBlanksInOneRunGetBoxesOfTheirOwn) {
    auto page = NewPage(612, 792);
    TFmtDataPtr run = TextRun(u"Total   42", 72, 100, 250, 10);
    auto* text = static_cast<TFmtText*>(run.get());
    // positionsX holds each character's left edge in twentieths of a point: "Total" and its three
    // blanks step 5 points from 72, and "42" starts at 300.
    for (int i = 0; i < 10; ++i) text->positionsX.push_back(i < 8 ? (72 + 5 * i) * 20 : (300 + 5 * (i - 8)) * 20);
    page->children.push_back(Line({run}));
    const std::string xml = WriteSlide(*page, 612, 792);
    EXPECT_EQ(m_shapes, 2);
    EXPECT_NE(xml.find("<a:t>Total</a:t>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<a:t>42</a:t>"), std::string::npos);
    // 300 points x 12700 = 3810000 EMU.
    EXPECT_NE(xml.find("<a:off x=\"3810000\" y=\"1270000\" />"), std::string::npos) << "42 at 300 pt";
}

// Four shapes in z-order 0 to 3: a picture, a closed four-sided path that becomes a preset
// rectangle, an open two-point path that becomes a preset line, and a triangle that needs a custom
// geometry.
TEST_F(PptxSlideTest, PathsBecomePresetOrCustomShapesInDrawingOrder) {
    auto page = NewPage(612, 792);
    page->children.push_back(Path(true, {{100, 100}, {200, 100}, {200, 150}, {100, 150}, {100, 100}}, true,
                                  TFmtBox{100, 100, 100, 50, 1}));
    page->children.push_back(Path(false, {{50, 300}, {150, 250}}, false, TFmtBox{50, 250, 100, 50, 2}));
    page->children.push_back(Path(true, {{300, 300}, {400, 300}, {350, 220}}, false, TFmtBox{300, 220, 100, 80, 3}));
    page->children.push_back(Picture(TFmtBox{72, 400, 144, 72, 0}));
    const std::string xml = WriteSlide(*page, 612, 792);
    EXPECT_EQ(m_shapes, 4);
    const size_t picture = xml.find("<p:pic>"), rect = xml.find("prst=\"rect\""), line = xml.find("prst=\"line\""),
                 custom = xml.find("<a:custGeom>");
    ASSERT_NE(picture, std::string::npos);
    ASSERT_NE(rect, std::string::npos);
    ASSERT_NE(line, std::string::npos);
    ASSERT_NE(custom, std::string::npos);
    EXPECT_TRUE(picture < rect && rect < line && line < custom) << "z-order 0, 1, 2, 3";
    EXPECT_NE(xml.find("<a:srgbClr val=\"008000\" />"), std::string::npos) << "the rectangle's fill";
    // 2 points x 12700 = 25400 EMU.
    EXPECT_NE(xml.find("<a:ln w=\"25400\">"), std::string::npos) << "2 pt outline";
    // The line rises to the right: flipped vertically.
    EXPECT_NE(xml.find("flipV=\"1\""), std::string::npos);
    // The triangle's three points give two lnTo segments and one close.
    EXPECT_EQ(Count(xml, "<a:lnTo>"), 2u);
    EXPECT_EQ(Count(xml, "<a:close />"), 1u);
    EXPECT_NE(xml.find("r:embed=\"rId2\""), std::string::npos);
    EXPECT_NE(Rels().find("Target=\"../media/image1.jpeg\""), std::string::npos);
    EXPECT_EQ(ReadBytes(m_dir / "ppt/media/image1.jpeg"), std::string("\xFF\xD8\xFF\xD9", 4));
    // The slide records the media type it used in the deck, the set WriteDeckParts takes.
    EXPECT_EQ(m_deck.mediaExtensions.count("jpeg"), 1u);
}

TEST_F(PptxSlideTest, APageLargerThanTheSlideIsScaledWhole) {
    // A 200-inch banner: everything at 56/200 of its size.
    auto page = NewPage(14400, 720);
    // The slide is the banner scaled to 56 inches, so the 100-point run comes out at 28 points
    // (2800) and x 7200 comes out at 2016 points.
    page->children.push_back(Line({TextRun(u"Banner", 7200, 360, 200, 100)}));
    const std::string xml = WriteSlide(*page, 14400, 720);
    const double scale = 56.0 / 200.0;
    EXPECT_NE(xml.find("sz=\"" + std::to_string(std::llround(100 * scale) * 100) + "\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<a:off x=\"" + std::to_string(std::llround(7200 * scale * kEmuPerPoint)) + "\""), std::string::npos)
        << xml;
}

// ---- whole packages ----

TEST(PptxProducerTest, FiveThousandShapesMakeOneCompletePackage) {
    TempDir dir;
    auto page = NewPage(792, 612);
    // 2500 runs and 2500 small filled squares on a 50-column grid of a landscape letter page, 5000
    // shapes in all.
    for (int i = 0; i < 2500; ++i) {
        const float x = 10.0f + (i % 50) * 15.0f, y = 10.0f + (i / 50) * 11.0f;
        page->children.push_back(Line({TextRun(u"x", x, y, 5, 6)}));
        page->children.push_back(Path(true, {{x, y}, {x + 4, y}, {x + 4, y + 4}, {x, y + 4}, {x, y}}, true,
                                      TFmtBox{x, y, 4, 4, static_cast<uint32_t>(i)}));
    }
    const std::u16string target = engine::ToUtf16(dir / "many.pptx");
    CFileItr* producer = CreatePptxProducer();
    ASSERT_EQ(producer->Open(&target, 2), 0);
    EXPECT_EQ(producer->SetParam(kParamSlideLayout, 0), 0);
    EXPECT_EQ(producer->PutPage(1, page.get(), nullptr), 1);
    // A page number of -1 with no page is also taken, and returns 1.
    EXPECT_EQ(producer->PutPage(-1, nullptr, nullptr), 1);
    EXPECT_EQ(producer->Close(), 0);
    producer->Release();
    const std::string slide = ZipMember(dir / "many.pptx", "ppt/slides/slide1.xml");
    EXPECT_EQ(Count(slide, "<p:sp>"), 5000u);
    EXPECT_EQ(Count(slide, "<p:cNvPr id=\"5001\""), 1u) << "ids 2 to 5001, one each";
    const std::string presentation = ZipMember(dir / "many.pptx", "ppt/presentation.xml");
    // The slide takes the page size: 792 x 612 points is 10058400 x 7772400 EMU.
    EXPECT_NE(presentation.find("<p:sldSz cx=\"10058400\" cy=\"7772400\" />"), std::string::npos) << presentation;
    EXPECT_EQ(Count(presentation, "<p:sldId "), 1u);
}

// Two ways a run can end unfinished: stopped through kParamAdapterFlag and then closed, which
// returns -1, or released without Close. Either way the folder must end up empty.
TEST(PptxProducerTest, AnUnfinishedDocumentLeavesNothing) {
    TempDir dir;
    const std::u16string work = engine::ToUtf16(dir.Path());
    auto page = NewPage(612, 792);
    page->children.push_back(Line({TextRun(u"text", 72, 72, 20, 12)}));
    struct {
        const char* name;
        bool stop, release;
    } const cases[] = {{"stopped run", true, false}, {"released without Close", false, true}};
    for (const auto& c : cases) {
        const std::u16string target = engine::ToUtf16(dir / "out.pptx");
        CFileItr* producer = CreatePptxProducer();
        // The work folder is passed as the address of a u16string cast to intptr_t, so work must
        // stay alive while the producer runs.
        EXPECT_EQ(producer->SetParam(kParamWorkFolder, reinterpret_cast<intptr_t>(&work)), 0);
        ASSERT_EQ(producer->Open(&target, 2), 0);
        EXPECT_EQ(producer->PutPage(1, page.get(), nullptr), 1);
        // While the run is open the folder holds something, the working folder, which must be gone
        // at the end.
        EXPECT_EQ(fs::directory_iterator(dir.Path()) == fs::directory_iterator(), false) << "a working folder";
        if (c.stop) {
            producer->SetParam(kParamAdapterFlag, 0);
            EXPECT_EQ(producer->Close(), -1) << c.name;
        }
        producer->Release();
        EXPECT_TRUE(fs::is_empty(dir.Path())) << c.name << ": no file, no working folder";
    }
}

}  // namespace
