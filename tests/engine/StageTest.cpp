// The second-stage layout steps, each on an input made for it: small PDFs
// written here (through extraction, as real pages go) or hand-built raw
// pages where a PDF would need fonts the test cannot ship.
#include <gtest/gtest.h>
#include <mupdf/fitz.h>
#include <unistd.h>

#include <filesystem>

#include "TestPdf.h"
#include "com/Text.h"
#include "layout/AlignedTables.h"
#include "layout/FlowSettle.h"
#include "layout/PageBuilder.h"
#include "layout/PageExtract.h"
#include "pdf/PdfSource.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using enginetest::WritePdf;

// Page 1 of a one-page PDF with this content, extracted and laid out.
std::string LayOutOne(const std::string& content, const std::string& mediaBox = "0 0 612 792",
                      TRawPage* rawOut = nullptr, const TLayoutSettings& settings = {}) {
    fs::path dir = fs::temp_directory_path() / ("engine-stage-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string pdf = WritePdf(dir / "page.pdf", {content}, false, mediaBox);
    TPdfSource source;
    std::string dump;
    if (source.Open(pdf, "", "") == 1) {
        TRawPage raw;
        std::string error;
        if (ExtractPage(source.Context(), source.Document(), 0, nullptr, raw, error)) {
            dump = DumpPage(*LayOutPage(raw, settings));
            if (rawOut) *rawOut = raw;
        }
    }
    fs::remove_all(dir);
    return dump;
}

std::string Show(const char* words, float x, float y, float size = 10) {
    return "BT /F1 " + std::to_string(size) + " Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + words +
           ") Tj ET ";
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// 10-point text with one 30-point glyph in the line; `scanned` puts a
// picture of the whole page under it, as recognised text over a scan has.
TRawPage TallGlyphPage(bool scanned, float& x) {
    TRawPage page;
    page.width = 300, page.height = 200;
    page.fonts = {{"Times-Roman", false, false, true, false, 0.9f, -0.25f}};
    if (scanned) {
        TRawImage picture;
        picture.box = {0, 0, 300, 200};
        page.images.push_back(picture);
    }
    TRawLine line;
    x = 10;
    for (char32_t c : std::u32string(U"abcXdef")) {
        TRawChar ch;
        ch.c = c, ch.font = 0, ch.baselineKnown = true;
        ch.size = c == U'X' ? 30 : 10;
        ch.originX = x, ch.originY = 100;
        ch.box = {x, 100 - ch.size, x + ch.size / 2, 100 + ch.size / 2};  // glyph quads of any height
        line.chars.push_back(ch);
        x += ch.size / 2;
    }
    line.box = {10, 70, x, 115};
    page.blocks.push_back({{}, {line}});
    return page;
}

TEST(LineGeometry, LineHeightFollowsTheMainFontNotItsTallestGlyph) {
    float x = 0;
    TRawPage page = TallGlyphPage(false, x);
    ApplyLineGeometry(page);
    const TRawRect& box = page.blocks[0].lines[0].box;
    EXPECT_NEAR(box.y0, 100 - 9.0f, 0.01);  // ascender 0.9 em at 10 points
    EXPECT_NEAR(box.y1, 100 + 2.5f, 0.01);  // descender 0.25 em
    EXPECT_NEAR(box.x1, x, 0.01);           // the tall glyph still widens it
}

TEST(LineGeometry, TextOverAScanKeepsItsGlyphBoxes) {
    float x = 0;
    TRawPage page = TallGlyphPage(true, x);
    ApplyLineGeometry(page);
    const TRawRect& box = page.blocks[0].lines[0].box;
    EXPECT_NEAR(box.y0, 70, 0.01);
    EXPECT_NEAR(box.y1, 115, 0.01);
    EXPECT_NEAR(page.blocks[0].lines[0].chars[3].box.y0, 70, 0.01);
}

TEST(LineGeometry, LinesOverThePageEdgeAreCutBackToThePage) {
    // A large mark in each corner of a scan: its glyph box (the font's)
    // reaches over the page's top and bottom edges, its ink does not.
    // Scans keep their glyph boxes, so only the cut applies.
    for (float baseline : {30.0f, 195.0f}) {
        float x = 0;
        TRawPage page = TallGlyphPage(true, x);
        TRawLine& line = page.blocks[0].lines[0];
        const float shift = baseline - 100;
        for (TRawChar& c : line.chars) c.box.y0 += shift, c.box.y1 += shift, c.originY += shift;
        line.box.y0 += shift, line.box.y1 += shift;
        LayOutPage(page);
        const TRawRect& box = page.blocks[0].lines[0].box;
        EXPECT_GE(box.y0, 1.0f) << baseline;
        EXPECT_LE(box.y1, 199.0f) << baseline;
        EXPECT_LT(box.y0, box.y1) << baseline;
        for (const TRawChar& c : page.blocks[0].lines[0].chars) EXPECT_LE(c.box.y1, 199.0f);
        EXPECT_LE(page.blocks[0].box.y1, 199.0f);
    }
    // A line wholly below the page is not the cut's business.
    float x = 0;
    TRawPage page = TallGlyphPage(true, x);
    for (TRawChar& c : page.blocks[0].lines[0].chars) c.box.y0 += 200, c.box.y1 += 200;
    page.blocks[0].lines[0].box.y0 += 200, page.blocks[0].lines[0].box.y1 += 200;
    KeepLinesOnPage(page);
    EXPECT_NEAR(page.blocks[0].lines[0].box.y1, 315, 0.01);
}

TEST(PageScale, OversizePageIsScaledWholeToFit) {
    TRawPage raw;
    std::string dump = LayOutOne(Show("Poster title", 100, 2800, 40) + "0 0 1 RG 4 w 100 100 m 2000 100 l S",
                                 "0 0 2400 3000", &raw);
    float f = 1583.0f / 3000;
    EXPECT_NEAR(raw.height, 3000 * f, 0.5);
    EXPECT_NEAR(raw.width, 2400 * f, 0.5);
    ASSERT_FALSE(raw.paths.empty());
    EXPECT_NEAR(raw.paths[0].lineWidth, 4 * f, 0.01);
    EXPECT_NEAR(raw.paths[0].box.x1, 2000 * f, 0.5);
    EXPECT_NE(dump.find(" 21.1 -- #000000 \"Poster title\""), std::string::npos) << dump;  // 40 pt scaled
}

// A 1-bit stencil (an image mask, as line-art engravings are drawn) comes
// out as a picture painted in the fill colour at its place, not as a white
// or black box.
TEST(Images, StencilMaskIsPaintedInItsFillColour) {
    // 8 x 8 checkerboard of 2 x 2 squares, drawn 80 pt wide in red.
    const std::string stencil =
        "q 1 0 0 rg 80 0 0 80 100 600 cm BI /IM true /W 8 /H 8 /BPC 1 /F /AHx ID "
        "3333CCCC3333CCCC> EI Q";
    TRawPage raw;
    LayOutOne(stencil, "0 0 612 792", &raw);
    ASSERT_EQ(raw.images.size(), 1u);
    const TRawImage& image = raw.images[0];
    EXPECT_NEAR(image.box.x0, 100, 1);
    EXPECT_NEAR(image.box.y0, 792 - 680, 1);
    EXPECT_NEAR(image.box.Width(), 80, 1);

    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    ASSERT_NE(ctx, nullptr);
    int red = 0, white = 0, other = 0;
    fz_try(ctx) {
        fz_buffer* buffer = fz_new_buffer_from_copied_data(ctx, image.jpeg.data(), image.jpeg.size());
        fz_image* picture = fz_new_image_from_buffer(ctx, buffer);
        fz_pixmap* pixels = fz_get_pixmap_from_image(ctx, picture, nullptr, nullptr, nullptr, nullptr);
        const int n = fz_pixmap_components(ctx, pixels);
        for (int y = 0; y < pixels->h; ++y) {
            for (int x = 0; x < pixels->w; ++x) {
                const unsigned char* px = pixels->samples + y * pixels->stride + x * n;
                if (px[0] > 200 && px[1] < 60 && px[2] < 60) ++red;
                else if (px[0] > 200 && px[1] > 200 && px[2] > 200) ++white;
                else ++other;
            }
        }
        fz_drop_pixmap(ctx, pixels);
        fz_drop_image(ctx, picture);
        fz_drop_buffer(ctx, buffer);
    }
    fz_catch(ctx) { ADD_FAILURE() << fz_caught_message(ctx); }
    fz_drop_context(ctx);
    const int all = red + white + other;
    ASSERT_GT(all, 0);
    // Half the squares painted, half showing the page; JPEG edges between.
    EXPECT_NEAR(static_cast<double>(red) / all, 0.5, 0.15) << red << " red of " << all;
    EXPECT_NEAR(static_cast<double>(white) / all, 0.5, 0.15) << white << " white of " << all;
}


TEST(RuledTables, GridWithOneMergedCellBecomesATable) {
    // 3 x 3 grid, 100 x 20 cells from (100, 700) down; the rule between the
    // first two cells of the top row is missing.
    std::string grid = "0 0 0 RG 0.5 w ";
    for (int r = 0; r <= 3; ++r) grid += "100 " + std::to_string(700 - 20 * r) + " m 400 " + std::to_string(700 - 20 * r) + " l S ";
    grid += "100 700 m 100 640 l S 400 700 m 400 640 l S 300 700 m 300 640 l S 200 680 m 200 640 l S ";
    grid += "0.8 0.8 1 rg 301 661 98 18 re f ";
    std::string text = Show("Wide head", 105, 685) + Show("C", 305, 685) + Show("a1", 105, 665) +
                       Show("b1", 205, 665) + Show("c1", 305, 665) + Show("a2", 105, 645) + Show("b2", 205, 645) +
                       Show("c2", 305, 645);
    std::string dump = LayOutOne(grid + text);
    EXPECT_NE(dump.find("table (100.0,92.0,300.0,60.0) 3x3 page-placed"), std::string::npos) << dump;
    EXPECT_NE(dump.find("cell r0-0 c0-1 bg#ffffff pens l1 t1 r1 b1"), std::string::npos) << dump;
    EXPECT_NE(dump.find("cell r1-1 c2-2 bg#ccccff"), std::string::npos) << dump;
    EXPECT_EQ(Count(dump, "cell r"), 8) << dump;
    // Cell text lives in the cells only; the rules are the table's now.
    EXPECT_EQ(Count(dump, "\"Wide head\""), 1) << dump;
    size_t table = dump.find("table"), head = dump.find("\"Wide head\"");
    EXPECT_LT(table, head) << dump;
    EXPECT_EQ(dump.find("polyline"), std::string::npos) << dump;
    // No text is left to flow: the page keeps only its empty anchor block.
    EXPECT_EQ(Count(dump, "block"), 1) << dump;
    EXPECT_NE(dump.find("block (0.0,0.0,0.0,0.0)"), std::string::npos) << dump;
}

TEST(RuledTables, GridDrawnInHundredsOfPiecesIsAWholeTable) {
    // 40 rows of 5 cells, 14 points high, each cell side a filled bar of its
    // own, as office programs print them: 405 horizontal and 240 vertical
    // pieces, more than a page keeps as drawing.
    std::string grid = "0 0 0 rg ", text;
    for (int r = 0; r <= 40; ++r)
        for (int c = 0; c < 5; ++c) grid += std::to_string(100 + 60 * c) + " " + std::to_string(700 - 14 * r) + " 60 0.5 re f ";
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c <= 5; ++c) grid += std::to_string(100 + 60 * c) + " " + std::to_string(686 - 14 * r) + " 0.5 14 re f ";
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 5; ++c) text += Show(std::to_string(r * 5 + c).c_str(), 105 + 60 * c, 689 - 14 * r, 8);
    TRawPage raw;
    const std::string dump = LayOutOne(grid + text, "0 0 612 792", &raw);
    EXPECT_NE(dump.find(" 40x5 page-placed"), std::string::npos) << dump.substr(0, 4000);
    EXPECT_EQ(Count(dump, "polygon") + Count(dump, "polyline"), 0) << dump.substr(0, 4000);
    EXPECT_EQ(raw.droppedPaths, 0u);
    EXPECT_EQ(Count(dump, "\"199\""), 1) << dump.substr(0, 4000);
}

TEST(RuledTables, FrameWithoutTextStaysDrawing) {
    std::string dump = LayOutOne("0 0 0 RG 1 w 100 700 m 300 700 l S 100 650 m 300 650 l S 100 600 m 300 600 l S "
                                 "100 700 m 100 600 l S 300 700 m 300 600 l S " +
                                 Show("Outside", 100, 500));
    EXPECT_EQ(dump.find("table"), std::string::npos) << dump;
    EXPECT_EQ(Count(dump, "polyline"), 5) << dump;
}

TEST(RuledTables, SwitchedOffTheGridStaysDrawing) {
    std::string grid = "0 0 0 RG 0.5 w 100 700 m 300 700 l S 100 680 m 300 680 l S 100 660 m 300 660 l S "
                       "100 700 m 100 660 l S 200 700 m 200 660 l S 300 700 m 300 660 l S ";
    const std::string content = grid + Show("a1", 105, 685) + Show("b2", 205, 665);
    EXPECT_NE(LayOutOne(content).find("table (100.0,92.0,200.0,40.0) 2x2"), std::string::npos);
    TLayoutSettings off;
    off.ruledTables.enabled = false;
    std::string dump = LayOutOne(content, "0 0 612 792", nullptr, off);
    EXPECT_EQ(dump.find("table"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"a1\""), std::string::npos) << dump;
}

// Grids that do not read as tables keep their rules as drawing and their
// text in the flow, as it was: a positioned table there would move or
// squeeze text in the reader.
TEST(RuledTables, GridsThatDoNotReadAsTablesStayDrawing) {
    // 2 x 2 grid of 100 x 20 cells from (100, 700) down.
    const std::string grid = "0 0 0 RG 0.5 w 100 700 m 300 700 l S 100 680 m 300 680 l S 100 660 m 300 660 l S "
                             "100 700 m 100 660 l S 200 700 m 200 660 l S 300 700 m 300 660 l S ";
    const std::string cells = Show("a1", 105, 685) + Show("b2", 205, 665);
    struct TCase {
        const char* name;
        std::string content;
        const char* kept;
    } cases[] = {
        {"text beside the grid in its rows", grid + cells + Show("Side label", 320, 685), "\"Side label\""},
        {"one row of boxes",
         "0 0 0 RG 0.5 w 100 700 m 300 700 l S 100 680 m 300 680 l S 100 700 m 100 680 l S 200 700 m 200 680 l S "
         "300 700 m 300 680 l S " +
             Show("left", 105, 685) + Show("right", 205, 685),
         "\"left\""},
        {"a cell line with a wide gap (a missing column rule)", grid + cells + Show("Tax", 105, 665) + Show("38", 170, 665),
         "\"a1\""},
        {"turned text in a cell", grid + cells + "BT /F1 8 Tf 0 1 -1 0 190 662 Tm (up) Tj ET ", "\"a1\""},
    };
    for (const TCase& c : cases) {
        const std::string dump = LayOutOne(c.content);
        EXPECT_EQ(dump.find("table"), std::string::npos) << c.name << "\n" << dump;
        EXPECT_NE(dump.find(c.kept), std::string::npos) << c.name << "\n" << dump;
        EXPECT_GE(Count(dump, "polyline"), 5) << c.name << "\n" << dump;
    }
}

TEST(RuledTables, FieldSmallerThanItsCellStaysADrawing) {
    // Two cells, 100 x 40; a field box inside the right one, a fill that
    // covers the left one whole.
    std::string grid = "0 0 0 RG 0.5 w 100 700 m 300 700 l S 100 660 m 300 660 l S 100 640 m 300 640 l S "
                       "100 700 m 100 640 l S 200 700 m 200 640 l S 300 700 m 300 640 l S ";
    std::string fills = "0.8 0.8 0.8 rg 100 660 100 40 re f 0.8 0.8 1 rg 250 665 45 12 re f ";
    std::string dump = LayOutOne(fills + grid + Show("Name", 105, 685) + Show("Value", 205, 685) +
                                        Show("Next", 105, 645));
    EXPECT_NE(dump.find("cell r0-0 c0-0 bg#cccccc"), std::string::npos) << dump;
    EXPECT_NE(dump.find("cell r0-0 c1-1 bg#ffffff"), std::string::npos) << dump;
    EXPECT_EQ(Count(dump, "polygon"), 1) << dump;  // the field, kept under the table
}

TEST(RuledTables, LinesSideBySideInACellBecomeOneLine) {
    // One wide cell over a row of two: the label and its value stand on one
    // baseline in separate text objects; the cell writes its lines one below
    // the other, so they must be one line, a space between.
    std::string grid = "0 0 0 RG 0.5 w 100 700 m 400 700 l S 100 660 m 400 660 l S 100 640 m 400 640 l S "
                       "100 700 m 100 640 l S 400 700 m 400 640 l S 250 660 m 250 640 l S ";
    std::string dump =
        LayOutOne(grid + Show("Total", 105, 680) + Show("1234", 145, 680) + Show("x", 105, 645));
    EXPECT_NE(dump.find("\"Total 1234\""), std::string::npos) << dump;
    EXPECT_EQ(dump.find("\"1234\""), std::string::npos) << dump;
}

// Rows of `cells` (left to right) from baseline `top` down, `pitch` apart,
// each cell at its column's x.
std::string Rows(const std::vector<std::vector<const char*>>& cells, const std::vector<float>& xs, float top,
                 float pitch = 14) {
    std::string out;
    for (size_t r = 0; r < cells.size(); ++r)
        for (size_t c = 0; c < cells[r].size(); ++c)
            if (*cells[r][c]) out += Show(cells[r][c], xs[c], top - pitch * static_cast<float>(r));
    return out;
}

TEST(AlignedTables, RowsUnderHorizontalRulesBecomeATableWithThoseRulesAsPens) {
    // A head over a rule, three rows of name, count and price, a rule above
    // and below: no vertical rule anywhere. The middle rule is drawn in
    // pieces, one per column.
    const std::string rules = "0 0 0 RG 0.8 w 100 712 m 400 712 l S 0.5 w 100 694 m 240 694 l S "
                              "240 694 m 330 694 l S 330 694 m 400 694 l S 0.8 w 100 648 m 400 648 l S ";
    const std::string text = Rows({{"Item", "Count", "Price"}, {"Apples", "12", "3.50"}, {"Pears", "7", "12.25"},
                                   {"Plums", "130", "0.80"}},
                                  {105, 250, 340}, 700);
    const std::string dump = LayOutOne(rules + text);
    EXPECT_NE(dump.find("table (100.0,80.0,300.0,64.0) 4x3"), std::string::npos) << dump;
    // The head's row has the top rule over it and the middle one under it;
    // the body's last row the bottom rule; no side has a pen.
    EXPECT_NE(dump.find("cell r0-0 c0-0 bg#ffffff pens l- t1 r- b1"), std::string::npos) << dump;
    EXPECT_NE(dump.find("cell r1-1 c1-1 bg#ffffff pens l- t1 r- b-"), std::string::npos) << dump;
    EXPECT_NE(dump.find("cell r3-3 c2-2 bg#ffffff pens l- t- r- b1"), std::string::npos) << dump;
    EXPECT_EQ(Count(dump, "cell r"), 12) << dump;
    for (const char* cell : {"\"Item\"", "\"130\"", "\"12.25\"", "\"Plums\""}) EXPECT_EQ(Count(dump, cell), 1) << cell;
    EXPECT_EQ(dump.find("polyline"), std::string::npos) << dump;  // the table draws the rules
}

TEST(AlignedTables, AlignedRowsWithoutRulesBecomeATableWithoutPens) {
    // 4 rows of 3 columns: names left-aligned, numbers right-aligned (the
    // longest ends at the same x as the shortest), a paragraph above.
    const std::string text = Show("A paragraph of text above the table, which is no part of it.", 100, 740) +
                             Rows({{"Region", "", ""}, {"North", "", ""}, {"South", "", ""}, {"East", "", ""}},
                                  {100}, 700) +
                             Show("Sales", 230, 700) + Show("1,250", 230, 686) + Show("80", 243.9f, 672) +
                             Show("12,400", 224.4f, 658) + Show("Share", 330, 700) + Show("0.31", 335, 686) +
                             Show("0.02", 335, 672) + Show("0.67", 335, 658);
    const std::string dump = LayOutOne(text);
    EXPECT_NE(dump.find(" 4x3 page-placed"), std::string::npos) << dump;
    EXPECT_NE(dump.find("cell r0-0 c0-0 bg#ffffff pens l- t- r- b-"), std::string::npos) << dump;
    EXPECT_EQ(Count(dump, "pens l- t- r- b-"), 12) << dump;
    EXPECT_EQ(Count(dump, "\"12,400\""), 1) << dump;
    EXPECT_NE(dump.find("\"A paragraph of text above the table, which is no part of it.\""), std::string::npos)
        << dump;
}

// Text in columns that is no table stays text: sentences side by side (a
// page of two columns), two rows only, pieces that do not line up, an index,
// a list whose items are sentences.
TEST(AlignedTables, ColumnsThatDoNotReadAsTablesStayText) {
    struct TCase {
        const char* name;
        std::string content;
    } cases[] = {
        {"two columns of prose",
         Rows({{"The first column holds a sentence", "while the second column holds"},
               {"that wraps from one line to the", "another sentence which also wraps"},
               {"next one as prose in columns does", "over several lines as prose does"},
               {"and ends here at last for now.", "and ends a line later than it."}},
              {72, 320}, 700)},
        {"two rows only", Rows({{"Name", "Value"}, {"Width", "12"}}, {100, 250}, 700)},
        {"pieces that do not line up",
         Rows({{"Alpha", "beta"}, {"Gamma", ""}, {"Delta", ""}}, {100, 200}, 700) + Show("epsilon", 190, 686) +
             Show("zeta", 212, 672)},
        {"an index in two columns",
         Rows({{"apples . . . . . . 12", "pears . . . . . . 30"},
               {"figs . . . . . . . . 4", "plums . . . . . . 9"},
               {"limes . . . . . . 17", "quinces . . . . 21"}},
              {100, 300}, 700)},
        {"a list of sentences",
         Rows({{"1.", "The first item is a sentence of several words."},
               {"2.", "The second item is a sentence of several words."},
               {"3.", "The third item is a sentence of several words too."}},
              {100, 130}, 700)},
    };
    for (const TCase& c : cases) {
        const std::string dump = LayOutOne(c.content);
        EXPECT_EQ(dump.find("table"), std::string::npos) << c.name << "\n" << dump;
    }
    // Only the prose rule keeps the columns of sentences apart.
    TLayoutSettings noProse;
    noProse.alignedTables.proseSpaces = 1000;
    EXPECT_NE(LayOutOne(cases[0].content, "0 0 612 792", nullptr, noProse).find(" 4x2 page-placed"),
              std::string::npos);
    // Rules with prose between them (a page's head and foot rules) make no
    // table either.
    const std::string ruled = "0 0 0 RG 0.5 w 72 760 m 540 760 l S 72 600 m 540 600 l S " +
                              Rows({{"The first column holds a sentence", "while the second column holds"},
                                    {"that wraps from one line to the", "another sentence which also wraps"},
                                    {"next one as prose in columns does", "over several lines as prose does"}},
                                   {72, 320}, 740);
    const std::string dump = LayOutOne(ruled);
    EXPECT_EQ(dump.find("table"), std::string::npos) << dump;
    EXPECT_EQ(Count(dump, "polyline"), 2) << dump;
}

// Three rows of two 3-letter cells between a rule above and one below,
// hand-built so the letters can be ones the PDF does not name.
TRawPage RowsBetweenRules(char32_t letter) {
    TRawPage page;
    page.width = 400, page.height = 300;
    page.fonts = {{"Helvetica", false, false, false, false, 0.75f, -0.25f}};
    for (float y : {90.0f, 160.0f}) {
        TRawPath rule;
        rule.stroked = true, rule.lineWidth = 0.5f, rule.z = page.nextZ++;
        rule.box = {50, y, 350, y};
        TRawSegment segment;
        segment.p[0] = 50, segment.p[1] = y, segment.p[6] = 350, segment.p[7] = y;
        rule.segments.push_back(segment);
        page.paths.push_back(rule);
    }
    for (int row = 0; row < 3; ++row) {
        const float baseline = 110 + 20.0f * static_cast<float>(row);
        TRawLine line;
        for (float start : {60.0f, 200.0f})
            for (int i = 0; i < 3; ++i) {
                TRawChar ch;
                ch.c = letter, ch.font = 0, ch.size = 10, ch.baselineKnown = true;
                ch.originX = start + 6.0f * static_cast<float>(i), ch.originY = baseline;
                ch.box = {ch.originX, baseline - 7.5f, ch.originX + 6, baseline + 2.5f};
                line.chars.push_back(ch);
            }
        line.box = {60, baseline - 7.5f, 218, baseline + 2.5f};
        page.blocks.push_back({line.box, {line}});
    }
    return page;
}

TEST(AlignedTables, CellsOfCharactersWithoutNamesStayText) {
    for (const auto& [letter, table] : {std::pair{U'a', true}, std::pair{U'\uFFFD', false}}) {
        TRawPage page = RowsBetweenRules(letter);
        const std::vector<TRuledTable> tables = TakeAlignedTables(page, TRuledTableSettings{});
        EXPECT_EQ(tables.size(), table ? 1u : 0u) << static_cast<uint32_t>(letter);
        EXPECT_EQ(page.paths.size(), table ? 0u : 2u) << static_cast<uint32_t>(letter);
    }
}

TEST(Decorations, RulesUnderAndThroughTextBecomeStyles) {
    // Helvetica 12: "Under" is about 31 points wide, "Struck" about 35.
    std::string dump = LayOutOne(Show("Under", 72, 700, 12) + Show("Struck", 200, 700, 12) +
                                 "0 0 0 RG 0.8 w 72 698 m 103 698 l S 200 704 m 235 704 l S "
                                 "300 600 m 500 600 l S");
    EXPECT_NE(dump.find("underline \"Under\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("strike \"Struck\""), std::string::npos) << dump;
    EXPECT_EQ(Count(dump, "polyline"), 1) << dump;  // the rule under no text stays
}

TEST(Decorations, BoxesHuggingAPieceOfOneLineBecomeItsHighlight) {
    // Helvetica 12: "Marked" is about 40 points wide.
    const std::string line = Show("Plain", 72, 700, 12) + Show("Marked", 120, 700, 12);
    const struct {
        const char* name;
        std::string content;  // the box drawn before the text, as highlights are
        bool highlight;
        int drawings;  // paths left on the page
    } cases[] = {
        {"a yellow box around the word", "q 1 1 0 rg 118 696 44 15 re f Q " + line, true, 0},
        {"a bar across the page behind it", "q 1 1 0 rg 40 696 500 15 re f Q " + line, false, 1},
        {"a panel of several lines", "q 1 1 0 rg 118 660 44 60 re f Q " + line + Show("Below", 120, 675, 12), false, 1},
        {"a white box", "q 1 1 1 rg 118 696 44 15 re f Q " + line, false, 1},
        {"an outlined box (fill and outline)", "q 1 1 0 rg 0 0 0 RG 118 696 44 15 re B Q " + line, false, 2},
    };
    for (const auto& c : cases) {
        const std::string dump = LayOutOne(c.content);
        EXPECT_EQ(dump.find("highlight#ffff00 \"Marked\"") != std::string::npos, c.highlight) << c.name << "\n" << dump;
        EXPECT_EQ(Count(dump, "highlight"), c.highlight ? 1 : 0) << c.name << "\n" << dump;
        EXPECT_EQ(Count(dump, "polygon") + Count(dump, "polyline"), c.drawings) << c.name << "\n" << dump;
    }
}

TEST(RightToLeft, ArabicLineInVisualOrderReadsInLogicalOrder) {
    // "سلام 12" drawn left to right as presentation forms: "12", space,
    // then final meem, alef, initial-lam ligature pieces... as a PDF lays
    // them out visually: 1 2 space FEE2(meem final) FE8E(alef final)
    // FEDF(lam initial) FEB3(seen initial).
    TRawPage page;
    page.width = 300, page.height = 100;
    page.fonts = {{"ArialMT", false, false, false, false, 0.9f, -0.2f}};
    std::u32string visual = U"12 \uFEE2\uFE8E\uFEDF\uFEB3";
    TRawLine line;
    float x = 10;
    for (char32_t c : visual) {
        TRawChar ch;
        ch.c = c, ch.font = 0, ch.size = 10, ch.box = {x, 10, x + 5, 20};
        line.chars.push_back(ch);
        x += 5;
    }
    line.box = {10, 10, x, 20};
    page.blocks.push_back({line.box, {line}});
    ApplyRightToLeft(page);
    std::vector<TFontFace> faces = {CleanFontName(page.fonts[0].name)};
    TTextLine grouped = GroupLine(page.blocks[0].lines[0], page, faces, TLayoutSettings{});
    ASSERT_EQ(grouped.runs.size(), 1u);
    EXPECT_EQ(grouped.runs[0].text, u"\u0633\u0644\u0627\u0645 12");
    EXPECT_TRUE(grouped.runs[0].rightToLeft);
    EXPECT_TRUE(grouped.rightToLeft);

    // A left-to-right line is left alone.
    TRawPage latin = page;
    for (TRawChar& c : latin.blocks[0].lines[0].chars) c.c = U'a';
    ApplyRightToLeft(latin);
    EXPECT_FALSE(GroupLine(latin.blocks[0].lines[0], latin, faces, TLayoutSettings{}).rightToLeft);
}

TEST(RightToLeft, ArabicWordsInsideALatinLineReadInLogicalOrder) {
    // Drawn left to right: "is ", then the two Arabic words in visual order
    // ("ab 12 cd" with a = U+0627, b = U+0628, c = U+062C, d = U+062F, the
    // second word first), then " in". Rotated a quarter turn as well: the
    // order follows the baseline, not x.
    std::u32string visual = U"is دج 12 با in";
    std::u32string logical = U"is اب 12 جد in";
    for (bool rotated : {false, true}) {
        TRawPage page;
        page.width = page.height = 300;
        page.fonts = {{"ArialMT", false, false, false, false, 0.9f, -0.2f}};
        TRawLine line;
        if (rotated) line.dirX = 0, line.dirY = 1;
        float at = 10;
        for (char32_t c : visual) {
            TRawChar ch;
            ch.c = c, ch.font = 0, ch.size = 10;
            ch.box = rotated ? TRawRect{10, at, 20, at + 5} : TRawRect{at, 10, at + 5, 20};
            line.chars.push_back(ch);
            at += 5;
        }
        page.blocks.push_back({line.box, {line}});
        ApplyRightToLeft(page);
        std::u32string got;
        for (const TRawChar& c : page.blocks[0].lines[0].chars) got += c.c;
        EXPECT_EQ(got, logical) << (rotated ? "rotated" : "upright");

        // Drawn in reading order already, it stays.
        TRawPage ordered = page;
        ApplyRightToLeft(ordered);
        got.clear();
        for (const TRawChar& c : ordered.blocks[0].lines[0].chars) got += c.c;
        EXPECT_EQ(got, logical);
    }
}

TEST(FlowSettle, TextInsideAColumnBandLeavesTheFlow) {
    // A heading across both columns, two columns, and a label that the
    // arrangement left in the full-width flow although it sits beside the
    // columns: it would send the flow back up the page.
    auto block = [](float x0, float y0, float x1, float y1, int group, int column) {
        TTextBlock b;
        b.box = {x0, y0, x1, y1};
        b.group = group, b.column = column;
        TTextLine l;
        l.box = b.box;
        TTextRun r;
        r.text = u"x";
        l.runs.push_back(r);
        b.lines.push_back(l);
        return b;
    };
    TOrderedPage page;
    page.flow = {block(72, 60, 540, 80, -1, 0), block(400, 300, 450, 310, -1, 0), block(72, 100, 290, 700, 0, 0),
                 block(320, 100, 540, 700, 0, 1), block(72, 720, 540, 730, -1, 0)};
    uint32_t z = 10;
    SettleFlow(page, z);
    ASSERT_EQ(page.flow.size(), 4u);
    EXPECT_FLOAT_EQ(page.flow[0].box.y0, 60);
    EXPECT_EQ(page.flow[1].group, 0);
    EXPECT_EQ(page.flow[2].group, 0);
    EXPECT_FLOAT_EQ(page.flow[3].box.y0, 720);
    ASSERT_EQ(page.floating.size(), 1u);
    EXPECT_FLOAT_EQ(page.floating[0].box.y0, 300);
    EXPECT_EQ(page.floating[0].z, 10u);
}

TEST(FlowSettle, NextLineInsideTheLastOnesDescentStaysInTheFlow) {
    // Line boxes from font metrics: 24-point lines 30 points tall, the next
    // one's box starting 6 points inside the last one's (its descent). A
    // block starting half a line above the flow's bottom still floats.
    auto block = [](float y0, float height) {
        TTextBlock b;
        b.box = {72, y0, 300, y0 + height};
        TTextLine l;
        l.box = b.box;
        l.runs.push_back(TTextRun{});
        b.lines.push_back(l);
        return b;
    };
    struct Case {
        const char* why;
        float secondTop;
        size_t flow;
    } cases[] = {{"inside the descent", 124, 3}, {"half a line up", 115, 2}};
    for (const Case& c : cases) {
        TOrderedPage page;
        page.flow = {block(100, 30), block(c.secondTop, 30), block(200, 30)};
        uint32_t z = 0;
        SettleFlow(page, z);
        EXPECT_EQ(page.flow.size(), c.flow) << c.why;
        EXPECT_EQ(page.flow.size() + page.floating.size(), 3u) << c.why;
    }
}

TEST(FlowSettle, LineDrawnOverTheLineBeforeItFloats) {
    // In the flow it would take a line of its own below the other one.
    auto line = [](float x0, float y0, float x1, float y1) {
        TTextLine l;
        l.box = {x0, y0, x1, y1};
        l.runs.push_back(TTextRun{});
        return l;
    };
    TTextBlock block;
    block.lines = {line(72, 100, 300, 112), line(250, 101, 330, 113), line(72, 114, 300, 126)};
    block.box = {72, 100, 330, 126};
    TOrderedPage page;
    page.flow = {block};
    uint32_t z = 5;
    SettleFlow(page, z);
    ASSERT_EQ(page.flow.size(), 1u);
    ASSERT_EQ(page.flow[0].lines.size(), 2u);
    EXPECT_FLOAT_EQ(page.flow[0].lines[1].box.y0, 114);
    EXPECT_FLOAT_EQ(page.flow[0].box.x1, 300);  // the block no longer reaches over the lifted line
    ASSERT_EQ(page.floating.size(), 1u);
    EXPECT_FLOAT_EQ(page.floating[0].box.x0, 250);
    EXPECT_EQ(page.floating[0].z, 5u);
}

TEST(FloatingText, ReadsBeforeTheFlowBlockBelowIt) {
    // A rotated label between two paragraphs, and one below everything:
    // each is held by the block it reads before (the last for the lowest),
    // so its text box is anchored there, not at the top of the page.
    std::string dump = LayOutOne(Show("Alpha", 72, 700, 20) + Show("Beta", 72, 500, 10) +
                                 "BT /F1 10 Tf 0 1 -1 0 300 600 Tm (Up) Tj ET "
                                 "BT /F1 10 Tf 0 1 -1 0 300 100 Tm (Down) Tj ET");
    const size_t alpha = dump.find("\"Alpha\""), up = dump.find("\"Up\""), beta = dump.find("\"Beta\"");
    const size_t down = dump.find("\"Down\"");
    ASSERT_NE(up, std::string::npos) << dump;
    ASSERT_NE(down, std::string::npos) << dump;
    EXPECT_LT(alpha, up) << dump;
    EXPECT_LT(up, beta) << dump;
    EXPECT_LT(alpha, down) << dump;
    EXPECT_LT(down, beta) << dump;
    EXPECT_EQ(dump.find("float"), dump.find("float", dump.find("\"Alpha\""))) << "no page-level floating text:\n" << dump;

    // Off, the page's floating layer holds them.
    TLayoutSettings off;
    off.anchorFloatingText = false;
    dump = LayOutOne(Show("Alpha", 72, 700, 20) + Show("Beta", 72, 500, 10) +
                         "BT /F1 10 Tf 0 1 -1 0 300 600 Tm (Up) Tj ET",
                     "0 0 612 792", nullptr, off);
    EXPECT_LT(dump.find("\"Up\""), dump.find("\"Alpha\"")) << dump;
}

}  // namespace
}  // namespace engine
