// Paragraph layout and page flow of the page visitor on hand-made pages:
// blank lines, tab stops and fillers, dot leaders, table reserve, column
// groups and their sections, bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <regex>

#include "body/DocumentState.h"
#include "body/FloatingLists.h"
#include "body/document/SectionWriter.h"
#include "body/text/ParagraphLayout.h"
#include "body/visitor/PageNodeVisitor.h"
#include "frame/package/Records.h"
#include "frame/xml/Units.h"
#include "fonts/FontMetrics.h"
#include "support/PageModelBuilder.h"
#include "support/WmlRules.h"

using namespace nsDOCX;
using namespace ottrel_test;
using nsVHPDF::TFmtDataPtr;

namespace {

// A letter page with one-inch content insets: margins 69 left/right-before
// narrowing, top 69.
class PageFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        CDocumentState::Instance().Clear();
        CTextLayoutContext::Instance() = CTextLayoutContext();
        PageImageList().clear();
    }

    // Writes the page as the document writer does and returns temp's and
    // the body's children printed.
    std::string Run(const nsVHPDF::TSmartPtr<nsVHPDF::TFmtPage>& page, bool lastPage = false, bool* ok = nullptr) {
        CDocumentState& state = CDocumentState::Instance();
        state.ResetPage();
        state.lastPage = lastPage;
        state.geometry = ComputeSectionGeometry(*page, 1);
        TinyXMLNodeW body("w:body"), temp("temp");
        CPageNodeVisitorTacticsB visitor;
        FillTableBoxes(state, *page);
        visitor.Reset();
        bool result = visitor.Visit(TFmtDataPtr(page), 0, &temp);
        if (result) {
            int mode = 1;
            result = visitor.Flush(&body, &mode);
        }
        if (ok) *ok = result;
        std::string out;
        for (const TiXmlNode* c = body.FirstChild(); c; c = c->NextSibling()) out += PrintNode(*c) + "\n";
        for (const TiXmlNode* c = temp.FirstChild(); c; c = c->NextSibling()) out += PrintNode(*c) + "\n";
        return out;
    }

    static std::vector<std::string> All(const std::string& xml, const std::string& pattern) {
        std::vector<std::string> out;
        const std::regex re(pattern);
        for (auto it = std::sregex_iterator(xml.begin(), xml.end(), re); it != std::sregex_iterator(); ++it)
            out.push_back((*it)[1]);
        return out;
    }
    static std::vector<std::string> Lines(const std::string& xml) { return All(xml, "w:line=\"(-?[0-9]+)\""); }

    // What the page's top-level elements break of the schema's rules.
    static std::string SchemaViolations(const std::string& xml) {
        static const WmlRules rules =
            WmlRules::Load(std::string(DOKUMO_TEST_DATA) + "/schema/wml-rules.txt", nullptr);
        EXPECT_FALSE(rules.Empty());
        TiXmlDocument doc;
        doc.Parse(("<root>" + xml + "</root>").c_str());
        if (doc.Error()) return doc.ErrorDesc();
        std::string out;
        for (const TiXmlElement* e = doc.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement())
            for (const std::string& v : rules.Check(*e, "page")) out += v + "\n";
        return out;
    }

    // A page whose element is a column, so the flow starts at the top margin.
    static nsVHPDF::TSmartPtr<nsVHPDF::TFmtPage> ColumnPage(std::vector<TFmtDataPtr> children) {
        auto page = Page(612, 792, 72, std::move(children));
        page->elementType = nsVHPDF::kElemColumn;
        return page;
    }
};

TEST_F(PageFlowTest, ThirtyPointGapGivesTwoBlankLinesAndAbsorbsTheRest) {
    auto attr = Attr(u"Arial", 12);
    // Top margin is 69: the first paragraph sits right there, the second 30
    // points below the first one's bottom.
    auto first = Paragraph({MeasuredText(u"First", 72, 69, attr)});
    auto second = Paragraph({MeasuredText(u"Second", 72, 69 + 14.4f + 30, attr)});
    const std::string xml = Run(ColumnPage({first, second}));
    // First: its own height 14.4 (288 twips). Then two blank lines of 240
    // twips and the second paragraph 14.4 + 6 points high.
    EXPECT_EQ(Lines(xml), (std::vector<std::string>{"288", "240", "240", "408"})) << xml;
}

TEST_F(PageFlowTest, GapArithmeticTable) {
    struct Row {
        const char* why;
        float gap, height, size;
        std::vector<std::string> lines;  // blank lines, then the paragraph
    } rows[] = {
        {"no gap", 0, 14, 12, {"280"}},
        {"small gap absorbed", 5, 14, 12, {"380"}},
        {"one line and a remainder within half the height", 18, 14, 12, {"240", "400"}},
        {"remainder too large to absorb", 23, 16, 8, {"460", "320"}},
        {"remainder absorbed as the sum stays below two lines", 23, 10, 8, {"240", "420"}},
        {"a large font eats whole lines", 36, 14, 30, {"240", "760"}},
        {"negative gap shorter than a line", -5, 14, 12, {"180"}},
        {"overlap of more than a line", -30, 14, 12, {"280"}},
    };
    for (const Row& r : rows) {
        SetUp();
        auto attr = Attr(u"Arial", r.size);
        auto top = Paragraph({Text(u"Top", Box(72, 69, 30, 20), attr)});
        auto next = Paragraph({Text(u"Next", Box(72, 89 + r.gap, 30, r.height), attr)});
        std::vector<std::string> lines = Lines(Run(ColumnPage({top, next})));
        ASSERT_FALSE(lines.empty()) << r.why;
        lines.erase(lines.begin());  // the first paragraph
        EXPECT_EQ(lines, r.lines) << r.why;
    }
}

TEST_F(PageFlowTest, WideGapIsATabStopNarrowGapAFiller) {
    auto attr = Attr(u"Arial", 12);
    const float space = MeasureTextWidth(u"Calibri", 12.25f, false, false, u" ");
    ASSERT_GT(space, 0);
    auto left = MeasuredText(u"Name", 72, 100, attr);
    // Ten spaces of Calibri to the right: a tab stop at the piece.
    auto far = MeasuredText(u"Value", left->box.right() + 10 * space, 100, attr);
    const std::string tabbed = Run(ColumnPage({Paragraph({left, far})}));
    const std::string pos = std::to_string(Twips(far->box.x - CDocumentState::Instance().geometry.left));
    EXPECT_NE(tabbed.find("<w:tab w:val=\"left\" w:pos=\"" + pos + "\" />"), std::string::npos) << tabbed;
    EXPECT_NE(tabbed.find("<w:rFonts w:cs=\"Calibri\" />"), std::string::npos) << tabbed;
    EXPECT_NE(tabbed.find("<w:tab />"), std::string::npos) << tabbed;

    // Two spaces' worth: no tab stop, one stretched filler space.
    SetUp();
    auto near = MeasuredText(u"Value", left->box.right() + 2 * space, 100, attr);
    const std::string filled = Run(ColumnPage({Paragraph({left, near})}));
    EXPECT_EQ(filled.find("<w:tabs>"), std::string::npos) << filled;
    EXPECT_NE(filled.find("<w:t>&#160;</w:t>"), std::string::npos) << filled;
    // The filler carries no face of its own and is stretched by spacing.
    EXPECT_NE(filled.find("<w:rFonts w:ascii=\"\" w:eastAsia=\"\" w:hAnsi=\"\" w:cs=\"\" />"), std::string::npos)
        << filled;
}

TEST_F(PageFlowTest, DotLeaderSetsOneTabStopAtItsEnd) {
    auto attr = Attr(u"Arial", 12);
    auto title = MeasuredText(u"Chapter", 72, 100, attr);
    auto dots = MeasuredText(u". . . . . . . .", title->box.right() + 40, 100, attr);
    auto page = MeasuredText(u"12", 500, 100, attr);
    nsVHPDF::TFmtElemNode paragraph;
    paragraph.children = {title, dots, page};
    CTextLayoutContext context;
    context.leftReference = 69;
    ScanParagraph(paragraph, context);
    EXPECT_TRUE(context.dotLeader);
    // The dots set the leader flag before their own gap is looked at, so
    // the one stop is the leader's end: the piece after the dots.
    ASSERT_EQ(context.tabStops.size(), 1u);
    EXPECT_FLOAT_EQ(context.tabStops.begin()->position, 500);
    EXPECT_FLOAT_EQ(context.tabStops.begin()->reference, 69);

    // A wide gap before the leader gives its own stop; the leader's end is
    // then not added.
    nsVHPDF::TFmtElemNode gapFirst;
    auto sub = MeasuredText(u"Sub", title->box.right() + 60, 100, attr);
    gapFirst.children = {title, sub, MeasuredText(u"........", sub->box.right(), 100, attr), page};
    CTextLayoutContext context2;
    context2.leftReference = 69;
    ScanParagraph(gapFirst, context2);
    ASSERT_EQ(context2.tabStops.size(), 1u);
    EXPECT_FLOAT_EQ(context2.tabStops.begin()->position, sub->box.x);

    // Two dots are no leader.
    nsVHPDF::TFmtElemNode two;
    two.children = {title, MeasuredText(u"..", title->box.right(), 100, attr)};
    CTextLayoutContext context3;
    ScanParagraph(two, context3);
    EXPECT_FALSE(context3.dotLeader);
    EXPECT_TRUE(context3.tabStops.empty());
}

TEST_F(PageFlowTest, SpacesThatFitNeverBelowOne) {
    const float space = MeasureTextWidth(u"Calibri", 12.25f, false, false, u" ");
    EXPECT_EQ(SpacesThatFit(u"Calibri", 12, space * 4.5f), 4);
    EXPECT_EQ(SpacesThatFit(u"Calibri", 12, 0), 1);
    EXPECT_EQ(SpacesThatFit(u"Calibri", 12, -5), 1);
    EXPECT_EQ(SpacesThatFit(u"Calibri", 12, std::numeric_limits<float>::quiet_NaN()), 1);
    EXPECT_EQ(SpacesThatFit(u"", 12, 100), 1);
}

TEST_F(PageFlowTest, TableReserve) {
    const nsVHPDF::TFmtBox column = Box(72, 72, 468, 648);
    struct Row {
        const char* why;
        std::vector<nsVHPDF::TFmtBox> tables;
        float reserve;
    } rows[] = {
        {"a table spanning the column, 30 points down", {Box(72, 130, 468, 100)}, 108},
        {"a table on the left half only", {Box(72, 130, 234, 100)}, 0},
        {"two halves close together join", {Box(72, 130, 230, 100), Box(310, 130, 230, 100)}, 108},
        {"no tables", {}, 0},
    };
    for (const Row& r : rows)
        EXPECT_FLOAT_EQ(TableReserve(r.tables, column, 100, Box(72, 300, 100, 14)), r.reserve) << r.why;
    EXPECT_EQ(TableReserve({Box(72, 130, 468, 100)}, column, 100, Box(72, 90, 100, 14)), 0);
}

TEST_F(PageFlowTest, ParagraphNearAFloatingTableLeavesTheFlow) {
    auto attr = Attr(u"Arial", 12);
    nsVHPDF::TSmartPtr<nsVHPDF::TFmtTable> table(new nsVHPDF::TFmtTable);
    table->box = Box(300, 200, 200, 100);
    auto floating = Element(0, {table});
    auto beside = Paragraph({MeasuredText(u"Beside", 310, 210, attr)});
    auto page = ColumnPage({beside});
    page->subElement = floating;
    const std::string xml = Run(page);
    // The placeholder paragraph has no runs; the text comes back as a text box.
    EXPECT_EQ(xml.find("<w:t>Beside</w:t>"), xml.rfind("<w:t>Beside</w:t>")) << xml;
    EXPECT_NE(xml.find("v:textbox"), std::string::npos) << xml;
}

TEST_F(PageFlowTest, PositionedTableCellsIgnoreTheLastLinesLeader) {
    auto attr = Attr(u"Arial", 12);
    auto bold = Attr(u"Arial", 12, nsVHPDF::kStyleBold);
    // A one-cell table whose cell holds a bold word.
    nsVHPDF::TSmartPtr<nsVHPDF::TFmtTable> table(new nsVHPDF::TFmtTable);
    table->box = Box(72, 150, 300, 40);
    table->pagePlaced = 1;
    nsVHPDF::TSmartPtr<nsVHPDF::TFmtShow> cell(new nsVHPDF::TFmtShow);
    cell->box = table->box;
    table->rows.push_back({cell});
    nsVHPDF::TFmtMergeRecordPtr record(new nsVHPDF::TFmtMergeRecord);
    record->content = Element(nsVHPDF::kElemBlock, {Paragraph({MeasuredText(u"Cell", 74, 152, bold)})});
    table->merges.push_back(record);
    // The page's last line, written before the table, is a contents line
    // with a dot leader.
    auto title = MeasuredText(u"Chapter", 72, 300, attr);
    auto line = Paragraph({title, MeasuredText(u". . . . . . . .", title->box.right() + 40, 300, attr),
                           MeasuredText(u"12", 500, 300, attr)});
    auto page = ColumnPage({line});
    page->subElement = Element(0, {table});
    const std::string xml = Run(page);
    const size_t cellText = xml.find("<w:t>Cell</w:t>");
    ASSERT_NE(cellText, std::string::npos) << xml;
    // The cell's bold run narrows by its own rule (95 %), not the leader's (80 %).
    const size_t cellRun = xml.rfind("<w:r>", cellText);
    EXPECT_NE(xml.substr(cellRun, cellText - cellRun).find("<w:w w:val=\"95\""), std::string::npos)
        << xml.substr(cellRun, cellText - cellRun);
    EXPECT_EQ(SchemaViolations(xml), "") << xml;
}

TEST_F(PageFlowTest, ColumnGroupSectionsAndTheFinalSection) {
    auto attr = Attr(u"Arial", 11);
    auto intro = Paragraph({MeasuredText(u"Intro", 72, 69, attr)});
    auto left = Element(nsVHPDF::kElemColumn,
                        {Element(nsVHPDF::kElemBlock, {Paragraph({MeasuredText(u"Left", 72, 130, attr)})})},
                        Box(72, 130, 220, 100));
    auto right = Element(nsVHPDF::kElemColumn,
                         {Element(nsVHPDF::kElemBlock, {Paragraph({MeasuredText(u"Right", 320, 130, attr)})})},
                         Box(320, 130, 220, 100));
    auto group = Element(nsVHPDF::kElemColumnGroup, {left, right}, Box(72, 130, 468, 100));

    // Not the last page: the group's section is wrapped in a paragraph.
    const std::string xml = Run(ColumnPage({intro, group}));
    EXPECT_TRUE(CDocumentState::Instance().columnGroup);
    EXPECT_TRUE(CDocumentState::Instance().columnSectionWritten);
    // Blank lines to the group top, then the single-column break paragraph.
    const size_t single = xml.find("<w:widowControl />");
    ASSERT_NE(single, std::string::npos) << xml;
    EXPECT_LT(single, xml.find("<w:t>Left</w:t>"));
    // The blank lines fill only the room between the intro and the group:
    // the intro's own line counts once.
    int blank = 0;
    for (const std::string& line : Lines(xml.substr(0, single))) blank += std::stoi(line);
    EXPECT_EQ(blank, Twips(130 - 69)) << xml;
    // On the first page every section is continuous.
    EXPECT_EQ(All(xml, "<w:sectPr[^>]*>\\s*<(w:[a-zA-Z]+)").size(), 2u) << xml;
    for (const std::string& first : All(xml, "<w:sectPr[^>]*>\\s*<(w:[a-zA-Z]+)")) EXPECT_EQ(first, "w:type");
    // The second column starts with a column break.
    const size_t brk = xml.find("<w:br w:type=\"column\" />");
    ASSERT_NE(brk, std::string::npos) << xml;
    EXPECT_LT(xml.find("<w:t>Left</w:t>"), brk);
    EXPECT_LT(brk, xml.find("<w:t>Right</w:t>"));
    // Column widths: column 0 grows by the gap, column 1 reaches the margin.
    const CSectionGeometry& g = CDocumentState::Instance().geometry;
    const std::string cols = "<w:cols w:num=\"2\" w:equalWidth=\"0\">\n";
    ASSERT_NE(xml.find(cols), std::string::npos) << xml;
    const std::vector<std::string> widths = All(xml, "<w:col w:w=\"([0-9]+)\"");
    EXPECT_EQ(widths, (std::vector<std::string>{TwipsText(248), TwipsText(g.left + (g.pageBox.width - g.left - g.right) - 320)}));
    EXPECT_NE(xml.rfind("</w:p>\n"), std::string::npos);
    EXPECT_EQ(xml.find("<w:sectPr", xml.rfind("<w:cols w:num")) , std::string::npos);

    // The last page ending in the group: the section stands bare at the end.
    SetUp();
    const std::string last = Run(ColumnPage({intro, group}), true);
    const size_t sect = last.rfind("<w:sectPr");
    ASSERT_NE(sect, std::string::npos);
    EXPECT_EQ(last.rfind("<w:cols w:num=\"2\""), last.find("<w:cols w:num=\"2\""));
    EXPECT_EQ(last.substr(sect - 1, 1), "\n") << "bare at the top level:\n" << last;
    EXPECT_EQ(last.find("</w:p>", sect), std::string::npos) << last;

    // On a later page the first section the page closes starts a new page;
    // the next ones continue it.
    const std::string later = Run(ColumnPage({intro, group}));
    EXPECT_EQ(All(later, "<w:sectPr[^>]*>\\s*<(w:[a-zA-Z]+)"), (std::vector<std::string>{"w:pgSz", "w:type"})) << later;
    // The section that starts the page sets the page up: no line grid, or
    // a reader snaps the page's exact line heights to it.
    const size_t firstSect = later.find("<w:sectPr"), secondSect = later.find("<w:sectPr", firstSect + 1);
    ASSERT_NE(secondSect, std::string::npos) << later;
    EXPECT_EQ(later.substr(firstSect, secondSect - firstSect).find("w:docGrid"), std::string::npos) << later;
    EXPECT_NE(later.find("w:docGrid", secondSect), std::string::npos) << later;

    for (const std::string* page : {&xml, &last, &later}) EXPECT_EQ(SchemaViolations(*page), "") << *page;
}

TEST_F(PageFlowTest, FullWidthTextRightAboveAColumnGroupClosesItsOwnSection) {
    // The intro ends where the group starts: no room for blank lines, but
    // it still must not become part of the group's columns.
    auto attr = Attr(u"Arial", 11);
    auto group = [&](float y) {
        auto column = [&](const char16_t* word, float x) {
            return Element(nsVHPDF::kElemColumn,
                           {Element(nsVHPDF::kElemBlock, {Paragraph({Text(word, Box(x, y, 200, 14), attr)})})},
                           Box(x, y, 200, 14));
        };
        return Element(nsVHPDF::kElemColumnGroup, {column(u"Left", 72), column(u"Right", 320)}, Box(72, y, 448, 14));
    };
    auto intro = Paragraph({Text(u"Intro", Box(72, 69, 200, 14), attr)});
    const std::string xml = Run(ColumnPage({intro, group(83)}));
    const size_t single = xml.find("<w:widowControl />");
    ASSERT_NE(single, std::string::npos) << xml;
    EXPECT_LT(xml.find("<w:t>Intro</w:t>"), single);
    EXPECT_LT(single, xml.find("<w:t>Left</w:t>"));
    EXPECT_EQ(All(xml, "<w:sectPr[^>]*>\\s*<(w:[a-zA-Z]+)").size(), 2u) << xml;

    // Columns straight from the top margin need no such section.
    SetUp();
    const std::string alone = Run(ColumnPage({group(69)}));
    EXPECT_EQ(All(alone, "<w:sectPr[^>]*>\\s*<(w:[a-zA-Z]+)").size(), 1u) << alone;
    EXPECT_LT(alone.find("<w:t>Right</w:t>"), alone.find("<w:sectPr")) << alone;
}

TEST_F(PageFlowTest, LinesMayRunIntoTheMarginAtTheirEnd) {
    // One paragraph is one line of the page: set a little wider by a
    // reader's fonts it runs into the end margin rather than wrapping.
    auto attr = Attr(u"Arial", 12);
    auto ltr = Paragraph({MeasuredText(u"Line", 72, 69, attr)});
    auto rtl = Paragraph({MeasuredText(u"Line", 72, 100, attr)});
    rtl->rightToLeft = 1;
    const std::string xml = Run(ColumnPage({ltr, rtl}));
    const CSectionGeometry& g = CDocumentState::Instance().geometry;
    ASSERT_GT(g.right, 0);
    EXPECT_EQ(All(xml, "<w:ind [^>]*w:right=\"(-?[0-9]+)\""),
              (std::vector<std::string>{TwipsText(-g.right), TwipsText(-g.right), TwipsText(-g.left)}))
        << xml;  // the blank line between them takes the first one's indentation
    EXPECT_EQ(SchemaViolations(xml), "") << xml;

    // Without a margin (a line across the whole page, as printer's marks
    // are) it still may run on, past the paper's edge: 36 points.
    SetUp();
    auto across = Paragraph({Text(u"Across the page", Box(0, 20, 612, 14), attr)});
    const std::string edge = Run(Page(612, 792, 0, {across}));
    ASSERT_LT(CDocumentState::Instance().geometry.right, 0.01f);
    EXPECT_EQ(All(edge, "<w:ind [^>]*w:right=\"(-?[0-9]+)\""), (std::vector<std::string>{"-720"})) << edge;
}

TEST_F(PageFlowTest, ParagraphLeftOfItsColumnHangs) {
    auto attr = Attr(u"Arial", 12);
    // A paragraph left of the text area has a negative first line, which
    // the schema only takes as a hanging indent.
    auto inside = Paragraph({MeasuredText(u"Inside", 72, 69, attr)});
    auto outside = Paragraph({MeasuredText(u"Outside", 50, 100, attr)});
    const std::string xml = Run(Page(612, 792, 72, {inside, outside}));
    // The text area starts at the left margin, 69: 3 points in, 19 out.
    // The blank lines between the two take the first one's indentation.
    EXPECT_EQ(All(xml, "w:firstLine=\"([0-9]+)\""), (std::vector<std::string>{"60", "60"})) << xml;
    EXPECT_EQ(All(xml, "w:hanging=\"([0-9]+)\""), (std::vector<std::string>{"380"})) << xml;
    EXPECT_EQ(xml.find("w:firstLine=\"-"), std::string::npos) << xml;
    EXPECT_EQ(SchemaViolations(xml), "") << xml;
}

TEST_F(PageFlowTest, BadInputStillMakesWellFormedXml) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = 1e30f;
    auto attr = Attr(u"Arial", 0);
    nsVHPDF::TSmartPtr<nsVHPDF::TFmtLineTo> unknown(new nsVHPDF::TFmtLineTo);  // no type a visitor takes
    std::vector<TFmtDataPtr> children = {
        Paragraph({}),
        Paragraph({Text(u"", Box(72, 100, 0, 0), attr)}),
        Paragraph({Text(u"NaN box", Box(nan, nan, nan, nan), Attr(u"Arial", nan))}),
        Paragraph({Text(u"huge", Box(huge, huge, huge, huge), Attr(u"Arial", huge))}),
        Paragraph({Text(u"\u0001\u0002\u001f", Box(72, 120, 0, 10), attr), TFmtDataPtr(), unknown}),
        Element(77, {Text(u"odd container", Box(72, 140, 50, 10), attr)}),
        Text(u"loose piece", Box(72, 160, 50, 10), attr),
        TFmtDataPtr(),
    };
    const std::string xml = Run(ColumnPage(children));
    TiXmlDocument doc;
    doc.Parse(("<root xmlns:w=\"w\" xmlns:r=\"r\" xmlns:v=\"v\">" + xml + "</root>").c_str());
    EXPECT_FALSE(doc.Error()) << doc.ErrorDesc() << "\n" << xml;
    EXPECT_EQ(xml.find("nan"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("inf"), std::string::npos) << xml;
    // Every run sits in a paragraph.
    EXPECT_EQ(std::regex_search(xml, std::regex("^<w:r[ >]")), false) << xml;
    // Blank lines stay bounded.
    EXPECT_LT(Lines(xml).size(), 600u);
    EXPECT_EQ(SchemaViolations(xml), "") << xml;

    // A page without children: Visit fails, nothing is written.
    bool ok = true;
    const std::string empty = Run(ColumnPage({}), false, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(empty, "");
}

// Random small trees with broken numbers: the visitor never crashes and
// always prints XML a parser accepts. Fixed seed, so a failure repeats.
TEST_F(PageFlowTest, RandomBrokenTreesStayWellFormed) {
    std::mt19937 random(20261213);
    const float odd[] = {0, -1, 1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(), 0.00001f, 12};
    auto number = [&]() {
        return random() % 3 == 0 ? odd[random() % std::size(odd)] : static_cast<float>(random() % 800);
    };
    const std::u16string texts[] = {u"", u" ", u"    ", u"....", u"a b", u"\u0001\u0002", u"\u4e2d\u6587", u"x"};
    std::function<TFmtDataPtr(int)> node = [&](int depth) -> TFmtDataPtr {
        if (depth > 3 || random() % 3 == 0) {
            auto piece = Text(texts[random() % std::size(texts)], Box(number(), number(), number(), number()),
                              Attr(random() % 2 ? u"Arial" : u"", number(), static_cast<int32_t>(random() % 16)));
            piece->textKind = random() % 7;
            if (random() % 5 == 0) piece = Linked(piece, random() % 5, u"t\"[x]");
            if (random() % 4 == 0) piece->box.m[0][1] = number();
            return piece;
        }
        std::vector<TFmtDataPtr> children;
        const int count = static_cast<int>(random() % 4);
        for (int i = 0; i < count; ++i) children.push_back(random() % 9 == 0 ? TFmtDataPtr() : node(depth + 1));
        return Element(static_cast<int32_t>(random() % 6), children, Box(number(), number(), number(), number()));
    };
    for (int round = 0; round < 60; ++round) {
        SetUp();
        std::vector<TFmtDataPtr> children;
        for (int i = 0; i < 4; ++i) children.push_back(node(0));
        auto page = ColumnPage(children);
        page->elementType = static_cast<int32_t>(random() % 5);
        const std::string xml = Run(page, random() % 2 == 0);
        TiXmlDocument doc;
        doc.Parse(("<root>" + xml + "</root>").c_str());
        ASSERT_FALSE(doc.Error()) << "round " << round << ": " << doc.ErrorDesc() << "\n" << xml;
        ASSERT_EQ(xml.find("nan"), std::string::npos) << "round " << round << "\n" << xml;
        ASSERT_EQ(xml.find("inf"), std::string::npos) << "round " << round << "\n" << xml;
        ASSERT_EQ(SchemaViolations(xml), "") << "round " << round << "\n" << xml;
    }
}

TEST_F(PageFlowTest, FloatingImagesOnlyGetOneAnchorParagraph) {
    nsVHPDF::TSmartPtr<nsVHPDF::TFmtPolygon> shape(new nsVHPDF::TFmtPolygon);
    shape->box = Box(100, 100, 50, 50);
    // No paragraph to anchor in: the floating layer gets its own paragraph.
    auto page = ColumnPage({Element(0, {})});
    page->subElement = Element(0, {shape});
    const std::string xml = Run(page);
    EXPECT_EQ(xml.rfind("<w:p w:rsidR=\"005A76FB\" w:rsidRDefault=\"005A76FB\" w:rsidP=\"005A76FB\">\n    <w:pPr>\n        <w:spacing w:after=\"0\" w:line=\"20\" w:lineRule=\"exact\" />", 0), 0u) << xml;
}

TEST_F(PageFlowTest, AnchoredTextBoxLeavesTheAnchorsBaselineAlone) {
    auto attr = Attr(u"Arial", 12);
    // The floating layer's paragraph far below is written as a text box into
    // the heading's paragraph, ahead of the heading's run.
    auto page = ColumnPage({Paragraph({MeasuredText(u"Heading", 72, 80, attr)})});
    page->subElement = Element(0, {Paragraph({MeasuredText(u"Low", 100, 500, attr)})});
    const std::string xml = Run(page);
    ASSERT_LT(xml.find("v:textbox"), xml.find("<w:t>Heading</w:t>")) << xml;
    // Each run sits on its own line: no baseline shift anywhere.
    const std::vector<std::string> shifts = All(xml, "w:position w:val=\"([^\"]*)\"");
    ASSERT_EQ(shifts.size(), 2u) << xml;
    for (const std::string& shift : shifts) EXPECT_EQ(shift, "0") << xml;
}


// Reflowing paragraphs (the producer told to write them).
class FlowParagraphTest : public PageFlowTest {
protected:
    void SetUp() override {
        PageFlowTest::SetUp();
        CSharedDocument::Instance().Clear();
        CSharedDocument::Instance().flowParagraphs = true;
    }
    void TearDown() override { CSharedDocument::Instance().Clear(); }

    // A line of the flow: its pieces, how it ends, the paragraph it starts.
    static nsVHPDF::TSmartPtr<nsVHPDF::TFmtElemNode> FlowLine(std::vector<TFmtDataPtr> pieces, uint8_t lineEnd,
                                                              const nsVHPDF::TFmtParaFormat* format = nullptr) {
        auto line = Paragraph(std::move(pieces));
        line->lineEnd = lineEnd;
        if (format) line->paraFormat = nsVHPDF::TFmtParaFormatPtr(new nsVHPDF::TFmtParaFormat(*format));
        return line;
    }
    static std::vector<std::string> Paragraphs(const std::string& xml) {
        return All(xml, "(<w:p [\\s\\S]*?</w:p>)");
    }
};

TEST_F(FlowParagraphTest, LinesOfAParagraphAreOneParagraphWithItsMeasuredProperties) {
    auto attr = Attr(u"Arial", 10);
    nsVHPDF::TFmtParaFormat format;
    format.alignment = nsVHPDF::kAlignJustify;
    format.left = 72, format.firstLeft = 90, format.right = 300;
    format.pitch = 14;
    format.lineCount = 3;
    auto block = Element(nsVHPDF::kElemBlock,
                         {FlowLine({MeasuredText(u"Editing a converted document", 90, 69, attr)}, nsVHPDF::kLineWraps,
                                   &format),
                          FlowLine({MeasuredText(u"should feel like editing an exam-", 72, 83, attr)},
                                   nsVHPDF::kLineHyphenWraps),
                          FlowLine({MeasuredText(u"ple written by hand.", 72, 97, attr)}, nsVHPDF::kLineEndsParagraph)});
    const std::string xml = Run(ColumnPage({block}));
    EXPECT_EQ(SchemaViolations(xml), "");
    const std::vector<std::string> paragraphs = Paragraphs(xml);
    ASSERT_EQ(paragraphs.size(), 1u) << xml;
    const std::string& p = paragraphs[0];
    EXPECT_NE(p.find("<w:jc w:val=\"both\""), std::string::npos) << p;
    EXPECT_NE(p.find("w:line=\"280\" w:lineRule=\"exact\""), std::string::npos) << p;
    // Indents from the margin (the content inset, 69): left 3 points, the
    // first line 18 further; the right edge at 300.
    const CSectionGeometry& g = CDocumentState::Instance().geometry;
    EXPECT_NE(p.find("w:left=\"" + TwipsText(72 - g.left) + "\""), std::string::npos) << p;
    EXPECT_NE(p.find("w:right=\"" + TwipsText(g.pageBox.width - g.right - 300) + "\""), std::string::npos) << p;
    EXPECT_NE(p.find("w:firstLine=\"360\""), std::string::npos) << p;
    // Real spaces, the lines joined by a space, the broken word by a soft
    // hyphen.
    EXPECT_EQ(p.find("&#160;"), std::string::npos) << p;
    EXPECT_NE(p.find(">Editing a converted document</w:t>"), std::string::npos) << p;
    EXPECT_NE(p.find(">should feel like editing an exam</w:t>"), std::string::npos) << p;
    EXPECT_NE(p.find("<w:softHyphen />"), std::string::npos) << p;
    EXPECT_EQ(All(p, "xml:space=\"preserve\">( )</w:t>").size(), 1u) << p;
    EXPECT_EQ(p.find("exam-"), std::string::npos) << p;
}

TEST_F(FlowParagraphTest, HeadingsListItemsAndGapsWithoutEmptyParagraphs) {
    auto big = Attr(u"Arial", 16, nsVHPDF::kStyleBold), plainBig = Attr(u"Arial", 16), body = Attr(u"Arial", 10);
    nsVHPDF::TFmtParaFormat heading;
    heading.left = heading.firstLeft = 72, heading.right = 400, heading.pitch = 19, heading.headingLevel = 2;
    nsVHPDF::TFmtParaFormat item;
    item.left = 90, item.firstLeft = 72, item.right = 400, item.pitch = 12, item.lineCount = 2, item.markerLength = 3;
    auto block = Element(nsVHPDF::kElemBlock,
                         {FlowLine({MeasuredText(u"Results", 72, 69, big), MeasuredText(u"in brief", 150, 69, plainBig)},
                                   nsVHPDF::kLineEndsParagraph, &heading),
                          // 40 points below the heading.
                          FlowLine({MeasuredText(u"1.", 72, 128, body), MeasuredText(u"First item", 90, 128, body)},
                                   nsVHPDF::kLineWraps, &item),
                          FlowLine({MeasuredText(u"that wraps", 90, 140, body)}, nsVHPDF::kLineEndsParagraph)});
    const std::string xml = Run(ColumnPage({block}));
    EXPECT_EQ(SchemaViolations(xml), "");
    const std::vector<std::string> paragraphs = Paragraphs(xml);
    ASSERT_EQ(paragraphs.size(), 2u) << xml;
    EXPECT_NE(paragraphs[0].find("<w:pStyle w:val=\"Heading2\""), std::string::npos) << paragraphs[0];
    EXPECT_TRUE(CSharedDocument::Instance().headings[1].seen);
    EXPECT_TRUE(CSharedDocument::Instance().headings[1].bold);
    // The style is bold: the heading's regular run says it is not.
    EXPECT_EQ(All(paragraphs[0], "<w:b( w:val=\"0\")? />").size(), 2u) << paragraphs[0];
    EXPECT_LT(paragraphs[0].find("<w:b />"), paragraphs[0].find("Results")) << paragraphs[0];
    EXPECT_LT(paragraphs[0].find("<w:b w:val=\"0\" />"), paragraphs[0].find("in brief")) << paragraphs[0];
    EXPECT_GT(paragraphs[0].find("<w:b w:val=\"0\" />"), paragraphs[0].find("Results")) << paragraphs[0];
    EXPECT_EQ(paragraphs[1].find("<w:b"), std::string::npos) << paragraphs[1];
    // The gap is spacing before, not blank paragraphs: the item's first line
    // stands 40 points below the heading's bottom, less its extra height.
    const std::string& p = paragraphs[1];
    const std::vector<std::string> before = All(p, "w:before=\"([0-9]+)\"");
    ASSERT_EQ(before.size(), 1u);
    EXPECT_NEAR(std::stoi(before[0]), 20 * (128 - (69 + 19.2f)) - 20 * (12 - 12), 60) << p;
    // Marker, tab, text: the tab goes to the text's indent.
    EXPECT_NE(p.find(">1.</w:t>"), std::string::npos) << p;
    EXPECT_NE(p.find("<w:tab />"), std::string::npos) << p;
    EXPECT_NE(p.find("w:hanging=\"360\""), std::string::npos) << p;
    const CSectionGeometry& g = CDocumentState::Instance().geometry;
    EXPECT_NE(p.find("<w:tab w:val=\"left\" w:pos=\"" + TwipsText(90 - g.left) + "\""), std::string::npos) << p;
}

TEST_F(FlowParagraphTest, EachColumnOfATwoColumnPageHoldsItsOwnParagraph) {
    auto attr = Attr(u"Arial", 10);
    // Two justified paragraphs of three lines, one per column, the right
    // column's text 10 points short of the page's right inset.
    auto column = [&](float x, float right, const std::u16string& first) {
        nsVHPDF::TFmtParaFormat format;
        format.alignment = nsVHPDF::kAlignJustify;
        format.left = format.firstLeft = x, format.right = right, format.pitch = 12, format.lineCount = 3;
        auto block = Element(nsVHPDF::kElemBlock,
                             {FlowLine({MeasuredText(first, x, 130, attr)}, nsVHPDF::kLineWraps, &format),
                              FlowLine({MeasuredText(u"the middle line", x, 142, attr)}, nsVHPDF::kLineWraps),
                              FlowLine({MeasuredText(u"and its end.", x, 154, attr)}, nsVHPDF::kLineEndsParagraph)});
        return Element(nsVHPDF::kElemColumn, {block}, Box(x, 130, right - x, 36));
    };
    auto group = Element(nsVHPDF::kElemColumnGroup, {column(72, 292, u"Left column opens"), column(320, 533, u"Right column opens")},
                         Box(72, 130, 461, 36));
    const std::string xml = Run(ColumnPage({group}));
    EXPECT_EQ(SchemaViolations(xml), "");
    std::vector<std::string> paragraphs;
    for (const std::string& p : Paragraphs(xml))
        if (p.find("column opens") != std::string::npos) paragraphs.push_back(p);
    ASSERT_EQ(paragraphs.size(), 2u) << xml;
    // Each paragraph holds its column's three lines and nothing of the other.
    EXPECT_NE(paragraphs[0].find(">Left column opens</w:t>"), std::string::npos) << paragraphs[0];
    EXPECT_EQ(paragraphs[0].find("Right"), std::string::npos) << paragraphs[0];
    EXPECT_NE(paragraphs[1].find(">and its end.</w:t>"), std::string::npos) << paragraphs[1];
    // The right column's paragraph starts after a column break.
    const size_t brk = xml.find("<w:br w:type=\"column\" />");
    ASSERT_NE(brk, std::string::npos) << xml;
    EXPECT_LT(xml.find("Left column opens"), brk);
    EXPECT_LT(brk, xml.find("Right column opens"));
    // Indents from each column's own frame: the left column's frame runs
    // from the margin to where the right column starts less the gutter, the
    // right column's from its start to the page's right inset.
    const CSectionGeometry& g = CDocumentState::Instance().geometry;
    const float leftFrameEnd = g.left + (320 - 72);
    const float rightFrameEnd = g.pageBox.width - g.right;
    for (const std::string& p : paragraphs) EXPECT_NE(p.find("<w:jc w:val=\"both\""), std::string::npos) << p;
    EXPECT_NE(paragraphs[0].find("w:left=\"" + TwipsText(72 - g.left) + "\""), std::string::npos) << paragraphs[0];
    EXPECT_NE(paragraphs[0].find("w:right=\"" + TwipsText(leftFrameEnd - 292) + "\""), std::string::npos)
        << paragraphs[0];
    EXPECT_NE(paragraphs[1].find("w:left=\"0\""), std::string::npos) << paragraphs[1];
    EXPECT_NE(paragraphs[1].find("w:right=\"" + TwipsText(rightFrameEnd - 533) + "\""), std::string::npos)
        << paragraphs[1];
}

TEST_F(FlowParagraphTest, AGapAtTheTopOfAColumnGroupIsALineOfItsOwn) {
    // Readers put the spacing before a section's first paragraph above all
    // of its columns: the right column would start that much lower too.
    auto attr = Attr(u"Arial", 10);
    auto column = [&](float x, float right, float y, const std::u16string& text) {
        auto block = Element(nsVHPDF::kElemBlock, {FlowLine({MeasuredText(text, x, y, attr)}, nsVHPDF::kLineEndsParagraph)});
        return Element(nsVHPDF::kElemColumn, {block}, Box(x, y, right - x, 12));
    };
    auto group = Element(nsVHPDF::kElemColumnGroup,
                         {column(72, 292, 172, u"Below a figure"), column(320, 533, 72, u"At the top")},
                         Box(72, 72, 461, 112));
    const std::string xml = Run(ColumnPage({group}));
    EXPECT_EQ(SchemaViolations(xml), "");
    const std::vector<std::string> paragraphs = Paragraphs(xml);
    size_t left = 0;
    while (left < paragraphs.size() && paragraphs[left].find("Below a figure") == std::string::npos) ++left;
    ASSERT_TRUE(left > 0 && left < paragraphs.size()) << xml;
    // An empty line of the gap's height, then the paragraph with no spacing.
    const std::string& spacer = paragraphs[left - 1];
    EXPECT_EQ(spacer.find("<w:t"), std::string::npos) << spacer;
    const std::vector<std::string> height = All(spacer, "w:line=\"([0-9]+)\"");
    ASSERT_EQ(height.size(), 1u) << xml;
    const CSectionGeometry& g = CDocumentState::Instance().geometry;
    EXPECT_NEAR(std::stoi(height[0]), 20 * (172 - g.top), 20) << spacer;
    const std::vector<std::string> before = All(paragraphs[left], "w:before=\"([0-9]+)\"");
    ASSERT_EQ(before.size(), 1u) << paragraphs[left];
    EXPECT_EQ(before[0], "0") << paragraphs[left];
    // The right column keeps its own gap, from the margin to the group.
    const std::string& right = paragraphs[left + 1];
    ASSERT_NE(right.find("At the top"), std::string::npos) << xml;
    const std::vector<std::string> rightBefore = All(right, "w:before=\"([0-9]+)\"");
    ASSERT_EQ(rightBefore.size(), 1u) << right;
    EXPECT_NEAR(std::stoi(rightBefore[0]), 20 * (72 - g.top), 20) << right;
}

TEST_F(FlowParagraphTest, LinesFurtherApartThanHighStayLinesRightUnderText) {
    // Two 10-point lines 26 points apart under a line of text: right under
    // it, the paragraph's first line would stand 14 points low at that
    // pitch, so each line is a paragraph of its own; 30 points under it the
    // lines reflow as one paragraph.
    auto attr = Attr(u"Arial", 10);
    for (const float gap : {-1.0f, 30.0f}) {
        nsVHPDF::TFmtParaFormat format;
        format.left = format.firstLeft = 72, format.right = 300, format.pitch = 26, format.lineCount = 2;
        const float top = 81 + gap;
        auto block = Element(nsVHPDF::kElemBlock,
                             {FlowLine({MeasuredText(u"Row above", 72, 69, attr)}, nsVHPDF::kLineEndsParagraph),
                              FlowLine({MeasuredText(u"first of two", 72, top, attr)}, nsVHPDF::kLineWraps, &format),
                              FlowLine({MeasuredText(u"second of two", 72, top + 26, attr)}, nsVHPDF::kLineEndsParagraph)});
        const std::string xml = Run(ColumnPage({block}));
        EXPECT_EQ(SchemaViolations(xml), "");
        std::vector<std::string> paragraphs;
        for (const std::string& p : Paragraphs(xml))
            if (p.find("of two") != std::string::npos) paragraphs.push_back(p);
        const bool lines = gap < 0;
        ASSERT_EQ(paragraphs.size(), lines ? 2u : 1u) << gap << "\n" << xml;
        // Its own line's height, or the paragraph's pitch.
        const int line = std::stoi(All(paragraphs[0], "w:line=\"([0-9]+)\"")[0]);
        if (lines) {
            EXPECT_LE(line, 240) << paragraphs[0];
            EXPECT_NE(paragraphs[1].find("second of two"), std::string::npos) << paragraphs[1];
        } else {
            EXPECT_EQ(line, 520) << paragraphs[0];
        }
    }
}

}  // namespace
