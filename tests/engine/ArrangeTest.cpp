// Arranging flowing lines: lines of one baseline merged across blocks, text
// columns kept apart, everything top to bottom.
#include <gtest/gtest.h>

#include <deque>

#include "com/Text.h"
#include "layout/LineArrange.h"

namespace engine {
namespace {

// Page width given to ArrangeLines and FindColumnGroups; the column tests place their blocks at x
// 50 and 320 inside it.
constexpr float kPageWidth = 600;

// A line of one run, 10 pt text, 5 pt per character.
struct TLineSpec {
    const char* text;
    float x, y;
    // Index of the source block; lines sharing a number come from one block, which ArrangeLines
    // keeps together.
    int block;
};

TSourceLine MakeLine(const TLineSpec& line) {
    TSourceLine out;
    TTextRun run;
    run.text = ToUtf16(line.text);
    run.size = 10;
    run.family = "Arial";
    // Five points per UTF-16 code unit, so "Name:" at x 50 spans 50 to 75.
    float width = 5.0f * static_cast<float>(run.text.size());
    run.box = {line.x, line.y, line.x + width, line.y + 10};
    for (size_t i = 0; i < run.text.size(); ++i) {
        // Character positions are stored as integers at twenty units per point: x 50 gives 1000,
        // the next character 1100.
        run.charLeft.push_back(static_cast<int32_t>((line.x + 5.0f * static_cast<float>(i)) * 20));
        run.charTop.push_back(static_cast<int32_t>(line.y * 20));
    }
    out.line.box = run.box;
    out.line.runs.push_back(run);
    out.block = line.block;
    return out;
}

// Each arranged line as its pieces' text joined; blocks separated by "|".
std::vector<std::string> Arranged(const std::vector<TLineSpec>& specs, const TLayoutSettings& settings = {}) {
    std::vector<TSourceLine> lines;
    for (const TLineSpec& s : specs) lines.push_back(MakeLine(s));
    std::vector<std::string> out;
    for (const TTextBlock& block : ArrangeLines(std::move(lines), kPageWidth, settings)) {
        // A "|" goes before every block but the first, so block boundaries show in the flat list.
        if (!out.empty()) out.push_back("|");
        for (const TTextLine& line : block.lines) {
            std::u16string text;
            // Runs are joined with no separator, so any space between merged pieces must be a run
            // that ArrangeLines inserted.
            for (const TTextRun& run : line.runs) text += run.text;
            out.push_back(ToUtf8(text));
        }
    }
    return out;
}

// A column block of `count` full lines of 40 characters (200 pt wide).
std::vector<TLineSpec> Column(const char* name, int count, float x, float y, int block) {
    // The specs hold raw c_str() pointers, and a deque keeps existing elements in place on
    // push_back, so strings from earlier calls stay valid after later ones.
    static std::deque<std::string> texts;  // keeps the c_str()s alive
    std::vector<TLineSpec> out;
    for (int i = 0; i < count; ++i) {
        std::string t = std::string(name) + std::to_string(i);
        // Pads or cuts to 40 characters, 200 pt at 5 pt each, e.g. "L0" followed by 38 dots.
        t.resize(40, '.');
        texts.push_back(t);
    }
    // This call's strings are the last `count` pushed; lines then step 12 pt down from y.
    size_t first = texts.size() - static_cast<size_t>(count);
    for (int i = 0; i < count; ++i)
        out.push_back({texts[first + static_cast<size_t>(i)].c_str(), x, y + 12.0f * static_cast<float>(i), block});
    return out;
}

// Pieces on one baseline merge even when drawn right to left or 2 pt lower, while 6 pt apart,
// overprinted at 0.5 pt, or a piece lying inside the span of others stays a separate block.
TEST(ArrangeLines, MergesBaselinesAcrossBlocksAndOrdersTopToBottom) {
    struct Case {
        const char* name;
        std::vector<TLineSpec> lines;
        std::vector<std::string> expected;
    } cases[] = {
        {"label and value drawn value first",
         {{"John", 200, 50, 0}, {"Name:", 50, 50, 1}},
         {"Name: John"}},
        {"right-aligned number slightly lower baseline",
         {{"Total", 50, 100, 0}, {"1,234", 400, 102, 1}},
         {"Total 1,234"}},
        {"table row of three cells, each its own block",
         {{"c", 300, 80, 2}, {"a", 50, 80, 0}, {"b", 150, 80, 1}, {"d", 50, 92, 3}},
         {"a b c", "|", "d"}},
        {"blocks drawn bottom first come out top first",
         {{"footer", 50, 700, 0}, {"header", 50, 20, 1}},
         {"header", "|", "footer"}},
        {"lines half a line apart stay apart",
         {{"upper", 50, 100, 0}, {"lower", 200, 106, 1}},
         {"upper", "|", "lower"}},
        {"overprinted lines are not joined",
         {{"bold", 50, 100, 0}, {"bold", 50.5f, 100, 1}},
         {"bold", "|", "bold"}},
        {"touching pieces get no space",
         {{"ab", 50, 100, 0}, {"cd", 60, 100, 1}},
         {"abcd"}},
        {"a piece drawn over the line between its other pieces",
         {{"leftleftleft", 50, 100, 0}, {"over", 100, 100.5f, 1}, {"right", 115, 101, 2}},
         {"leftleftleft right", "|", "over"}},
        {"lines of one block keep one block",
         {{"one", 50, 100, 0}, {"two", 50, 112, 0}, {"three", 50, 124, 0}},
         {"one", "two", "three"}},
    };
    // The case name goes into each failure message.
    for (const Case& c : cases) EXPECT_EQ(Arranged(c.lines), c.expected) << c.name;
}

TEST(ArrangeLines, ReadsTextColumnsOneAfterAnother) {
    std::vector<TLineSpec> lines;
    lines.push_back({"Two column title", 240, 20, 0});
    // The right column is added first, so the left-before-right order must come from positions,
    // not drawing order.
    for (const TLineSpec& l : Column("R", 9, 320, 100, 2)) lines.push_back(l);  // drawn before the left
    for (const TLineSpec& l : Column("L", 4, 50, 100, 1)) lines.push_back(l);
    lines.push_back({"Left heading", 50, 150, 3});  // one-line block inside the left column
    for (const TLineSpec& l : Column("M", 3, 50, 165, 5)) lines.push_back(l);
    lines.push_back({"7", 300, 700, 4});
    std::vector<std::string> got = Arranged(lines);
    // Six blocks (title, L, heading, M, R, "7") of 19 lines give 19 entries plus 5 separators.
    ASSERT_EQ(got.size(), 24u) << testing::PrintToString(got);
    EXPECT_EQ(got[0], "Two column title");
    // Index 1 is the separator after the title, so the left column starts at 2.
    EXPECT_EQ(got[2].substr(0, 2), "L0");
    EXPECT_EQ(got[5].substr(0, 2), "L3");
    // The heading and then M0 at index 9 follow the left column, showing the whole left side is
    // read before R0 at 13.
    EXPECT_EQ(got[7], "Left heading");
    EXPECT_EQ(got[9].substr(0, 2), "M0");
    EXPECT_EQ(got[13].substr(0, 2), "R0");
    EXPECT_EQ(got[21].substr(0, 2), "R8");
    // The line at y 700 lies below the columns and comes last.
    EXPECT_EQ(got[23], "7");
}

TEST(FindColumnGroups, TellsColumnsFromTablesAndForms) {
    auto join = [](std::initializer_list<std::vector<TLineSpec>> parts) {
        std::vector<TSourceLine> lines;
        for (const auto& part : parts)
            for (const TLineSpec& l : part) lines.push_back(MakeLine(l));
        return lines;
    };
    struct Case {
        const char* name;
        std::vector<TSourceLine> lines;
        size_t groups;
    } cases[] = {
        {"two columns", join({Column("L", 5, 50, 100, 0), Column("R", 5, 320, 100, 1)}), 1},
        {"columns too close (table of wide cells)",
         join({Column("L", 5, 50, 100, 0), Column("R", 5, 253, 100, 1)}), 0},
        {"short blocks (two-line cells)", join({Column("L", 2, 50, 100, 0), Column("R", 2, 320, 100, 1)}), 0},
        {"ragged label list beside a column",
         join({{{"Name:", 50, 100, 0}, {"Street and number:", 50, 112, 0}, {"City:", 50, 124, 0},
                {"Country of residence for tax:", 50, 136, 0}},
               Column("R", 4, 320, 100, 1)}),
         0},
        {"a line running across the gap inside the blocks' height",
         join({Column("L", 5, 50, 100, 0), Column("R", 5, 320, 100, 1),
               {{"a spanning line between the cells, e.g. a merged table row.", 100, 124, 2}}}),
         0},
        {"blocks one above the other", join({Column("A", 4, 50, 100, 0), Column("B", 4, 320, 200, 1)}), 0},
    };
    for (const Case& c : cases) {
        // Each case expects either exactly one group or none at all.
        std::vector<TColumnGroup> groups = FindColumnGroups(c.lines, kPageWidth, TLayoutSettings{});
        EXPECT_EQ(groups.size(), c.groups) << c.name;
    }
    // The group reaches up to the title running across the gutter and down
    // to the lowest line above the footer, taking in the heading.
    std::vector<TColumnGroup> two = FindColumnGroups(
        join({{{"A title running across both columns", 200, 20, 2}},
              Column("L", 5, 50, 100, 0),
              Column("R", 5, 320, 100, 1),
              {{"Heading", 50, 170, 3}, {"A footer line across the gutter", 200, 700, 4}}}),
        kPageWidth, {});
    ASSERT_EQ(two.size(), 1u);
    ASSERT_EQ(two[0].gutters.size(), 1u);
    // The left column ends at 50 + 200 = 250 and the right starts at 320; the gutter sits midway
    // at 285.
    EXPECT_FLOAT_EQ(two[0].gutters[0], 285);
    // The title at y 20 with 10 pt height ends at 30; the heading at 170 ends at 180, and the
    // footer at 700 is excluded.
    EXPECT_FLOAT_EQ(two[0].y0, 30);
    EXPECT_FLOAT_EQ(two[0].y1, 180);
}

TEST(ArrangeLines, SpaceBetweenMergedPiecesSpansTheGap) {
    std::vector<TSourceLine> lines = {MakeLine({"Name:", 50, 50, 0}), MakeLine({"John", 200, 50, 1})};
    std::vector<TTextBlock> blocks = ArrangeLines(std::move(lines), kPageWidth, {});
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks[0].lines.size(), 1u);
    const TTextLine& line = blocks[0].lines[0];
    // "Name:", an inserted space, then "John".
    ASSERT_EQ(line.runs.size(), 3u);
    EXPECT_EQ(line.runs[1].text, u" ");
    // The space fills from the end of "Name:" (50 + 5 × 5 = 75) to the start of "John" at 200; the
    // line ends at 200 + 4 × 5 = 220.
    EXPECT_FLOAT_EQ(line.runs[1].box.x0, 75);
    EXPECT_FLOAT_EQ(line.runs[1].box.x1, 200);
    EXPECT_FLOAT_EQ(line.box.x0, 50);
    EXPECT_FLOAT_EQ(line.box.x1, 220);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Text columns reach the producer as a column group (type 2) of columns
// (type 1) of blocks; the full-width text around it stays plain blocks.
TEST(BuildPage, TextColumnsBecomeAColumnGroup) {
    std::vector<TSourceLine> lines;
    lines.push_back(MakeLine({"Two column title", 240, 20, 0}));
    for (const TLineSpec& l : Column("L", 4, 50, 100, 1)) lines.push_back(MakeLine(l));
    for (const TLineSpec& l : Column("R", 4, 320, 100, 2)) lines.push_back(MakeLine(l));
    TOrderedPage ordered;
    ordered.flow = ArrangeLines(std::move(lines), kPageWidth, {});
    TRawPage raw;
    // The comma operator sets both fields in one statement.
    raw.width = kPageWidth, raw.height = 800;
    auto page = BuildPage(raw, ordered, {});
    // The title block, then one column group holding both columns.
    ASSERT_EQ(page->children.size(), 2u);
    auto title = nsVHPDF::FmtCast<nsVHPDF::TFmtElemNode>(page->children[0], nsVHPDF::kFmtElemNode);
    auto group = nsVHPDF::FmtCast<nsVHPDF::TFmtElemNode>(page->children[1], nsVHPDF::kFmtElemNode);
    ASSERT_TRUE(title && group);
    EXPECT_EQ(title->elementType, nsVHPDF::kElemBlock);
    EXPECT_EQ(group->elementType, nsVHPDF::kElemColumnGroup);
    ASSERT_EQ(group->children.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        auto column = nsVHPDF::FmtCast<nsVHPDF::TFmtElemNode>(group->children[i], nsVHPDF::kFmtElemNode);
        ASSERT_TRUE(column);
        EXPECT_EQ(column->elementType, nsVHPDF::kElemColumn);
        EXPECT_FLOAT_EQ(column->box.x, i == 0 ? 50 : 320);
        EXPECT_FLOAT_EQ(column->box.width, 200);
    }
    // The group starts at the first column line; width 470 is 320 + 200 − 50.
    EXPECT_FLOAT_EQ(group->box.y, 100);
    EXPECT_FLOAT_EQ(group->box.width, 470);
    std::string text = ToUtf8(PageText(*page));
    // The page text reads the left column to its end before the right one.
    EXPECT_LT(text.find("L3"), text.find("R0"));
    // Height 46 runs from y 100 to the last line's bottom, 136 + 10 = 146.
    EXPECT_NE(DumpPage(*page).find("\n  columns (50.0,100.0,470.0,46.0)\n    column (50.0,100.0,200.0,46.0)\n"),
              std::string::npos);
}

}  // namespace
}  // namespace engine
