/*
 * These tests turn a page's page box and content box into section margins and a clamped page size,
 * and check the section paragraph printed from them in twips. ComputeSectionGeometry takes the
 * page and a page counter: odd counters add 0.05 pt to the height. Each dimension is clamped to
 * 1583.9 pt; for an odd page that is 1583.9 − 0.05. Margins that would be negative or NaN are held
 * at 0.0001.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "body/document/SectionWriter.h"
#include "frame/xml/Units.h"

using namespace nsDOCX;

namespace {

// One row gives the inputs, the page counter and the expected margins and page size; why labels
// the assertion failure.
struct GeometryRow {
    const char* why;
    nsVHPDF::TFmtBox page, content;
    int counter;
    float left, right, top, bottom, width, height;
};

// For example, a 2000 × 1000 page comes out 1583.9 wide with no side margins. A tall odd page of
// height 1600 comes out 1583.85 high.
TEST(SectionGeometry, MarginsAndClamping) {
    constexpr float kMin = 0.0001f;
    const GeometryRow rows[] = {
        {"letter, odd page: +0.05 height", {0, 0, 612, 792}, {72, 72, 468, 648}, 1, 69, 51, 69, 57, 612, 792.05f},
        {"even page: exact height", {0, 0, 612, 792}, {72, 72, 468, 648}, 2, 69, 51, 69, 57, 612, 792},
        {"margins capped at 90/72 and 20%/10% of the page", {0, 0, 300, 400}, {120, 100, 60, 200}, 2, 60, 42, 40, 28, 300, 400},
        {"left and right take the smaller", {0, 0, 600, 800}, {30, 50, 500, 700}, 2, 27, 9, 47, 35, 600, 800},
        {"wide page: no side margins", {0, 0, 2000, 1000}, {100, 50, 1800, 900}, 2, 0, 0, 47, 35, 1583.9f, 1000},
        {"tall odd page: clamped to 1583.9 - 0.05", {0, 0, 842, 1600}, {50, 50, 742, 1500}, 1, 47, 29, 0, 0, 842, 1583.85f},
        {"content beyond the page: margins stay positive", {0, 0, 612, 792}, {-10, -10, 700, 900}, 2, kMin, kMin, kMin, kMin, 612, 792},
        {"content box not a number", {0, 0, 612, 792}, {NAN, NAN, NAN, NAN}, 2, kMin, kMin, kMin, kMin, 612, 792},
    };
    for (const GeometryRow& row : rows) {
        nsVHPDF::TFmtPage page;
        page.geometry.pageBox = row.page;
        page.geometry.contentBox = row.content;
        CSectionGeometry g = ComputeSectionGeometry(page, row.counter);
        EXPECT_NEAR(g.left, row.left, 1e-3) << row.why;
        EXPECT_NEAR(g.right, row.right, 1e-3) << row.why;
        EXPECT_NEAR(g.top, row.top, 1e-3) << row.why;
        EXPECT_NEAR(g.bottom, row.bottom, 1e-3) << row.why;
        EXPECT_NEAR(g.pageBox.width, row.width, 1e-3) << row.why;
        EXPECT_NEAR(g.pageBox.height, row.height, 1e-3) << row.why;
    }
}

// The margins are 69, 51, 69 and 57 pt, which become 1380, 1020, 1380 and 1140 twips. The odd
// page's height of 792.05 pt becomes 15841.
TEST(SectionGeometry, PageEndParagraphInTwips) {
    nsVHPDF::TFmtPage page;
    page.geometry.pageBox = {0, 0, 612, 792};
    page.geometry.contentBox = {72, 72, 468, 648};
    TinyXMLNodeW target("temp");
    AppendPageEndSection(&target, ComputeSectionGeometry(page, 1));
    EXPECT_EQ(PrintNode(*target.FirstChild(), 0),
              "<w:p w:rsidR=\"005A76FB\" w:rsidRDefault=\"005A76FB\">\n"
              "    <w:pPr>\n"
              "        <w:sectPr w:rsidR=\"005A76FB\">\n"
              "            <w:pgSz w:w=\"12240\" w:h=\"15841\" />\n"
              "            <w:pgMar w:top=\"1380\" w:right=\"1020\" w:bottom=\"1140\" w:left=\"1380\" "
              "w:header=\"0\" w:footer=\"0\" w:gutter=\"0\" />\n"
              "            <w:cols w:space=\"425\" />\n"
              "        </w:sectPr>\n"
              "    </w:pPr>\n"
              "</w:p>");
}

}  // namespace
