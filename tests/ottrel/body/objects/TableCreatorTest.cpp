/*
 * Tests for CTableCreator and BuildCellMap, which turn a page-model table and its merge records
 * into a w:tbl or into a text-box form. Grid lays out edge-to-edge TFmtShow cells. Merge makes a
 * region record with black solid borders and empty block content, and AddSingleCells completes the
 * record list with one record per uncovered cell. The fixture sets the shared document geometry
 * (left margin 54, top margin 36, a 612 × 792 page) and the cell visitor's line height, and it
 * collects log lines. The tests cover: the cell map's merge kinds; which form the overhang past
 * the page edge selects; shading and borders; rejected or overlapping records; ragged rows; and
 * the anchoring of positioned tables.
 */
#include <gtest/gtest.h>

#include <array>

#include "ObjectTestSupport.h"
#include "body/DocumentState.h"
#include "body/objects/CellNodeVisitor.h"
#include "body/objects/ObjectLog.h"
#include "body/objects/TableCreator.h"

using namespace nsDOCX;
using namespace objects_test;

namespace {

// A grid of cells: rows x cols cells of the given widths and heights,
// starting at (x, y).
TSmartPtr<TFmtTable> Grid(float x, float y, std::vector<float> widths, std::vector<float> heights, uint32_t z = 0) {
    // Every row gets the same column widths. The table box spans the sum of the widths and the sum
    // of the heights, with z as its z-order.
    TSmartPtr<TFmtTable> t(new TFmtTable);
    float top = y;
    float total = 0;
    for (float w : widths) total += w;
    float tableHeight = 0;
    for (float h : heights) {
        std::vector<TFmtDataPtr> row;
        float left = x;
        for (float w : widths) {
            TSmartPtr<TFmtShow> cell(new TFmtShow);
            cell->box = Box(left, top, w, h);
            row.push_back(cell);
            left += w;
        }
        t->rows.push_back(row);
        top += h;
        tableHeight += h;
    }
    t->box = Box(x, y, total, tableHeight, z);
    return t;
}

// The background defaults to white. Without given content, the record holds an empty block at a
// zero box.
TFmtMergeRecordPtr Merge(int r0, int c0, int r1, int c1, TFmtRGB background = {255, 255, 255},
                         TFmtDataPtr content = TFmtDataPtr()) {
    TFmtMergeRecordPtr m(new TFmtMergeRecord);
    m->firstRow = r0, m->firstCol = c0, m->lastRow = r1, m->lastCol = c1;
    m->background = background;
    TFmtPenPtr pen = Pen(1, kDashSolid, 1, {0, 0, 0});
    m->left = m->top = m->right = m->bottom = pen;
    m->content = content ? content : TFmtDataPtr(Element(kElemBlock, Box(0, 0, 0, 0)));
    return m;
}

// One record per cell that no region in `regions` covers.
void AddSingleCells(TFmtTable& t, const std::vector<std::array<int, 4>>& regions) {
    // Each region g is {firstRow, firstCol, lastRow, lastCol}. The single-cell records come first
    // in the list, followed by the regions in the order given.
    for (int r = 0; r < static_cast<int>(t.rows.size()); ++r) {
        for (int c = 0; c < static_cast<int>(t.rows[r].size()); ++c) {
            bool inRegion = false;
            for (const auto& g : regions) inRegion |= r >= g[0] && r <= g[2] && c >= g[1] && c <= g[3];
            if (!inRegion) t.merges.push_back(Merge(r, c, r, c));
        }
    }
    for (const auto& g : regions) t.merges.push_back(Merge(g[0], g[1], g[2], g[3]));
}

class TableCreatorTest : public ::testing::Test {
protected:
    // Clear runs first so that the margins and page box set after it are not wiped out.
    void SetUp() override {
        CDocumentState& state = CDocumentState::Instance();
        state.Clear();
        state.geometry.left = 54;
        state.geometry.top = 36;
        state.geometry.pageBox = Box(0, 0, 612, 792);
        // The cell visitor keeps its line height from cell to cell.
        CCellNodeVisitor::Instance().SetLineHeight(12);
        SetObjectLogObserver([this](const std::string& line) { m_log.push_back(line); });
    }
    void TearDown() override {
        SetObjectLogObserver({});
        CDocumentState::Instance().Clear();
    }

    // mode is taken by value and passed to the creator by address.
    bool Create(const TFmtDataPtr& table, int mode, TinyXMLNodeW& target) {
        return m_creator.Create(table, &mode, &target);
    }

    std::vector<std::string> m_log;
    CTableCreator m_creator;
};

// Writes "n;" for each w:tr, where n is its number of w:tc. The result is empty when no w:tbl was
// written.
std::string RowsOf(const TinyXMLNodeW& target) {
    std::string out;
    const TiXmlElement* tbl = target.FirstChildElement("w:tbl");
    for (const TiXmlElement* tr = tbl ? tbl->FirstChildElement("w:tr") : nullptr; tr;
         tr = tr->NextSiblingElement("w:tr")) {
        int cells = 0;
        for (const TiXmlElement* tc = tr->FirstChildElement("w:tc"); tc; tc = tc->NextSiblingElement("w:tc")) ++cells;
        out += std::to_string(cells) + ";";
    }
    return out;
}

// Prints the target and parses it again, reporting whether the parse succeeded.
bool WellFormed(const TinyXMLNodeW& target) {
    TiXmlDocument doc;
    doc.Parse(PrintNode(target).c_str());
    return !doc.Error();
}

}  // namespace

TEST_F(TableCreatorTest, MergedTwoByTwoBlock) {
    // The region covers rows 0–1 and columns 1–2. The table spans x 72 to 312, well inside the
    // page, so the floating pass writes a positioned table, and in that case Create returns false.
    auto table = Grid(72, 100, {100, 80, 60}, {20, 25});
    AddSingleCells(*table, {{0, 1, 1, 2}});
    TinyXMLNodeW target("w:body");
    EXPECT_FALSE(Create(table, kModeFloating, target));
    EXPECT_TRUE(MatchesGolden(PrintChildren(target), "table_merged_2x2.xml"));
    EXPECT_TRUE(m_log.empty());
}

TEST_F(TableCreatorTest, CellMapOfMergeKinds) {
    // Column 3 holds single cells, so no row is made of covered positions only.
    auto table = Grid(0, 0, {10, 10, 10, 10}, {10, 10, 10});
    // The regions are row 0 across columns 0–1, column 2 down rows 1–2, and a 2 × 2 block at rows
    // 1–2 and columns 0–1.
    AddSingleCells(*table, {{0, 0, 0, 1}, {1, 2, 2, 2}, {1, 0, 2, 1}});
    CTableCellMap map = BuildCellMap(*table);
    struct Row {
        int r, c;
        bool start;
        const char* h;
        int hCount;
        const char* v;
    } rows[] = {
        {0, 0, true, "gridSpan", 2, ""},       {0, 1, false, "hMerge", 1, ""},     // one row
        {1, 2, true, "", 0, "rowSpan"},        {2, 2, false, "", 0, "vMerge"},     // one column
        {1, 0, true, "gridSpan", 2, "rowSpan"}, {1, 1, false, "hMerge", 1, "rowSpan"},
        {2, 0, false, "gridSpan", 2, "vMerge"}, {2, 1, false, "hMerge", 1, "vMerge"},
        {0, 2, true, "", 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.r << "," << row.c << "," << row.start);
        // Find looks up the position (r, c), with start choosing whether the region's start cell
        // is wanted. Only start cells carry content.
        const CTableCell* cell = map.Find(row.r, row.c, row.start);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->hKind, row.h);
        EXPECT_EQ(cell->hCount, row.hCount);
        EXPECT_EQ(cell->vKind, row.v);
        EXPECT_EQ(static_cast<bool>(cell->content), row.start);
    }
    // The 2 × 2 block begins at the cell (1, 0). Its box is the union of its four 10-point cells:
    // x 0, y 10, and 20 × 20.
    const CTableCell* region = map.Find(1, 0, true);
    EXPECT_EQ(region->box.x, 0);
    EXPECT_EQ(region->box.y, 10);
    EXPECT_EQ(region->box.width, 20);
    EXPECT_EQ(region->box.height, 20);
    // Every one of the 3 × 4 positions has a cell, whether a start cell or a covered one. All
    // three rows keep an index.
    EXPECT_EQ(map.cells.size(), 12u);
    EXPECT_EQ(map.rowIndex, (std::vector<int>{0, 1, 2}));
}

// Placement by how far the table reaches outside the page sideways: 11
// points gives the text-box form in the flowing pass, 10 points a
// positioned table in the floating pass.
TEST_F(TableCreatorTest, OverhangChoosesTheForm) {
    // The page is 612 points wide. x 523 + 100 reaches 623, which is 11 past the edge, while x 522
    // reaches 10 past. The rows -11 and -10 test the left side the same way.
    struct Row {
        const char* why;
        float x, width;
        int mode;
        bool result;
        const char* firstElement;  // nullptr: nothing written
    } rows[] = {
        {"11 right, flowing: text box", 523, 100, kModeFlowing, true, "w:r"},
        {"11 right, floating: nothing", 523, 100, kModeFloating, true, nullptr},
        {"10 right, floating: positioned", 522, 100, kModeFloating, false, "w:tbl"},
        {"10 right, flowing: waits", 522, 100, kModeFlowing, false, nullptr},
        {"11 left, flowing: text box", -11, 100, kModeFlowing, true, "w:r"},
        {"10 left, floating: positioned", -10, 100, kModeFloating, false, "w:tbl"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        auto table = Grid(row.x, 100, {row.width}, {20});
        AddSingleCells(*table, {});
        TinyXMLNodeW target("w:p");
        EXPECT_EQ(Create(table, row.mode, target), row.result);
        const TiXmlElement* first = target.FirstChildElement();
        if (row.firstElement) {
            ASSERT_NE(first, nullptr);
            EXPECT_STREQ(first->Value(), row.firstElement);
        } else {
            EXPECT_EQ(first, nullptr);
        }
    }
}

TEST_F(TableCreatorTest, TextBoxFormOfATableOffThePage) {
    // The table reaches 530 + 100 = 630, which is 18 points past the right edge, so the flowing
    // pass writes the text-box form.
    auto table = Grid(530, 100, {50, 50}, {20}, 12);
    AddSingleCells(*table, {});
    TinyXMLNodeW target("w:p");
    EXPECT_TRUE(Create(table, kModeFlowing, target));
    EXPECT_TRUE(MatchesGolden(PrintChildren(target), "table_text_box_form.xml"));
}

TEST_F(TableCreatorTest, ShadingAndBorders) {
    auto table = Grid(72, 100, {50, 50, 50}, {20});
    table->merges.push_back(Merge(0, 0, 0, 0, {255, 255, 255}));
    table->merges.push_back(Merge(0, 1, 0, 1, {0xFF, 0xEE, 0x01}));
    table->merges.push_back(Merge(0, 2, 0, 2, {0xFE, 0xFF, 0xFF}));
    table->merges[1]->top = Pen(1, kDashDashDotDot, 0, {0x10, 0x20, 0x30});
    // The left pen is written even though enabled is 0.
    table->merges[1]->left = Pen(0, 7, 3, {0, 0, 0});  // an unknown dash style draws solid
    table->merges[1]->bottom = TFmtPenPtr();          // no pen: no line
    TinyXMLNodeW target("w:body");
    // The return value is not needed here; only the cell properties are read.
    Create(table, kModeFloating, target);
    std::vector<std::string> fills, tops, lefts, bottoms;
    const TiXmlElement* tr = TiXmlHandle(&target).FirstChild("w:tbl").FirstChild("w:tr").ToElement();
    for (const TiXmlElement* tc = tr->FirstChildElement("w:tc"); tc; tc = tc->NextSiblingElement("w:tc")) {
        const TiXmlElement* tcPr = tc->FirstChildElement("w:tcPr");
        fills.push_back(tcPr->FirstChildElement("w:shd")->Attribute("w:fill"));
        const TiXmlElement* borders = tcPr->FirstChildElement("w:tcBorders");
        tops.push_back(PrintNode(*borders->FirstChildElement("w:top")));
        lefts.push_back(PrintNode(*borders->FirstChildElement("w:left")));
        bottoms.push_back(PrintNode(*borders->FirstChildElement("w:bottom")));
    }
    // Pure white becomes "auto", and every other colour is written as lowercase hex. Even FEFFFF,
    // which is one step off white, keeps its value.
    EXPECT_EQ(fills, (std::vector<std::string>{"auto", "ffee01", "feffff"}));
    // Pen width 0 gives w:sz 6, and width 3 on the left border gives 18.
    EXPECT_EQ(tops[1], "<w:top w:val=\"dotDotDash\" w:sz=\"6\" w:space=\"0\" w:color=\"102030\" />");
    EXPECT_EQ(lefts[1], "<w:left w:val=\"single\" w:sz=\"18\" w:space=\"0\" w:color=\"000000\" />");
    EXPECT_EQ(bottoms[1], "<w:bottom w:val=\"nil\" />");
    EXPECT_STREQ(BorderStyle(kDashDash), "dashed");
    EXPECT_STREQ(BorderStyle(kDashDot), "dotted");
    EXPECT_STREQ(BorderStyle(kDashDashDot), "dotDash");
    EXPECT_STREQ(BorderStyle(kDashSolid), "single");
}

// Every cell spans both rows: the second row is made only of covered
// positions and goes; the remaining row keeps the full height so the
// content of the regions is not cut off.
TEST_F(TableCreatorTest, TableWhoseRowsAreAllSpanned) {
    // Each of the two columns is one region spanning both rows, so row 1 holds only covered
    // positions.
    auto table = Grid(72, 100, {60, 60}, {20, 15});
    table->merges.push_back(Merge(0, 0, 1, 0));
    table->merges.push_back(Merge(0, 1, 1, 1, {0x80, 0x80, 0x80}));
    TinyXMLNodeW target("w:body");
    Create(table, kModeFloating, target);
    EXPECT_TRUE(MatchesGolden(PrintChildren(target), "table_rows_all_spanned.xml"));
    CTableCellMap map = BuildCellMap(*table);
    EXPECT_EQ(map.rowIndex, std::vector<int>{0});
}

TEST_F(TableCreatorTest, BadMergeRecordsKeepTheTableValid) {
    struct Row {
        const char* why;
        std::vector<std::array<int, 4>> records;  // r0, c0, r1, c1 in list order
        const char* rows;                         // cells written per row
        size_t logLines;
    } rows[] = {
        {"overlapping records: the later one is skipped", {{0, 0, 1, 1}, {1, 1, 1, 2}, {0, 2, 0, 2}, {1, 2, 1, 2}}, "2;2;", 1},
        {"record outside the grid", {{0, 0, 0, 0}, {0, 1, 0, 1}, {1, 0, 1, 0}, {1, 1, 2, 1}, {0, 2, 1, 2}}, "3;3;", 2},
        {"inverted record; the whole grid as one region leaves one row", {{1, 1, 0, 0}, {0, 0, 1, 2}}, "1;", 1},
        {"holes are filled with empty cells", {{0, 0, 0, 0}}, "3;3;", 5},
        {"no records at all", {}, "3;3;", 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        m_log.clear();
        auto table = Grid(72, 100, {50, 50, 50}, {20, 20});
        for (const auto& g : row.records) table->merges.push_back(Merge(g[0], g[1], g[2], g[3]));
        // A null record at the end of every row's list must add neither a cell nor a log line, or
        // the expected counts would shift.
        table->merges.push_back(TFmtMergeRecordPtr());  // an empty entry is ignored
        TinyXMLNodeW target("w:body");
        Create(table, kModeFloating, target);
        EXPECT_EQ(RowsOf(target), row.rows);
        EXPECT_EQ(m_log.size(), row.logLines);
        EXPECT_TRUE(WellFormed(target));
    }
}

TEST_F(TableCreatorTest, RowsOfUnequalLengthAndEmptyTables) {
    auto ragged = Grid(72, 100, {50, 50, 50}, {20, 20});
    // The first row ends up with four entries, of which [1] and [3] are null, while the second row
    // has one. AddSingleCells follows these real row lengths.
    ragged->rows[1].resize(1);                 // a short row
    ragged->rows[0].push_back(TFmtDataPtr());  // and a long one with an empty cell
    ragged->rows[0][1] = TFmtDataPtr();        // a missing cell in the first row
    AddSingleCells(*ragged, {});
    TinyXMLNodeW target("w:body");
    Create(ragged, kModeFloating, target);
    EXPECT_TRUE(WellFormed(target));
    EXPECT_EQ(RowsOf(target), "4;4;");  // the grid follows the first row

    TinyXMLNodeW empty("w:body");
    // A table with no rows writes nothing. A null node and a non-table node return false.
    Create(TFmtDataPtr(new TFmtTable), kModeFloating, empty);
    EXPECT_EQ(empty.FirstChild(), nullptr);
    EXPECT_FALSE(Create(TFmtDataPtr(), kModeFloating, empty));
    EXPECT_FALSE(Create(TFmtDataPtr(new TFmtText), kModeFloating, empty));
}

// A table the engine placed on the page is placed across from the page's
// edge and down from the top margin, offsets readers honour; an unplaced
// one keeps its offsets from the margins.
TEST_F(TableCreatorTest, PagePlacedTableIsAnchoredToThePage) {
    struct TCase {
        uint8_t placed;
        const char* vertical;
        const char* x;
        const char* y;
    };
    // The left offset is 72 points = 1440 twips from the page edge when placed, or (72 − 54) × 20
    // = 360 twips from the left margin when not. The top offset is (100 − 36) × 20 = 1280 twips
    // from the top margin in both cases.
    for (const TCase& c : {TCase{1, "margin", "1440", "1280"}, TCase{0, "page", "360", "1280"}}) {
        auto table = Grid(72, 100, {200, 250}, {20});
        AddSingleCells(*table, {});
        table->pagePlaced = c.placed;
        TinyXMLNodeW target("w:body");
        Create(table, kModeFloating, target);
        const TiXmlElement* tblpPr =
            TiXmlHandle(&target).FirstChild("w:tbl").FirstChild("w:tblPr").FirstChild("w:tblpPr").ToElement();
        ASSERT_NE(tblpPr, nullptr);
        const char* vertical = tblpPr->Attribute("w:vertAnchor");
        // A missing w:vertAnchor compares as an empty string.
        EXPECT_EQ(vertical ? std::string(vertical) : "", c.vertical ? std::string(c.vertical) : "");
        EXPECT_STREQ(tblpPr->Attribute("w:tblpX"), c.x);
        EXPECT_STREQ(tblpPr->Attribute("w:tblpY"), c.y);
    }
}
