/*
 * Runs the shared CCellNodeVisitor over element trees built with the ObjectTestSupport helpers and
 * checks the w:p paragraphs it writes into a w:tc node. Before each test the fixture clears the
 * shared page image list and begins a cell whose top is 200, with a 12-point line height. Helper
 * functions read back the w:t texts in document order, the paragraphs directly under a node, and
 * attributes of a paragraph's w:pPr children.
 */
#include <gtest/gtest.h>

#include "ObjectTestSupport.h"
#include "body/FloatingLists.h"
#include "body/objects/CellNodeVisitor.h"

using namespace nsDOCX;
using namespace objects_test;

namespace {

// Texts of the w:t elements below a node, in document order, joined by "|".
void CollectTexts(const TiXmlNode& node, std::string& out) {
    // Recurses into every element other than w:t, so texts inside runs are found. A w:t without
    // text still adds an empty entry after its bar.
    for (const TiXmlNode* c = node.FirstChild(); c; c = c->NextSibling()) {
        if (const TiXmlElement* e = c->ToElement()) {
            if (std::string(e->Value()) == "w:t") {
                if (!out.empty()) out += "|";
                out += e->GetText() ? e->GetText() : "";
            } else {
                CollectTexts(*e, out);
            }
        }
    }
}

std::string Texts(const TiXmlNode& node) {
    std::string out;
    CollectTexts(node, out);
    return out;
}

std::vector<const TiXmlElement*> Paragraphs(const TiXmlElement& target) {
    std::vector<const TiXmlElement*> out;
    for (const TiXmlElement* p = target.FirstChildElement("w:p"); p; p = p->NextSiblingElement("w:p")) out.push_back(p);
    return out;
}

std::string Attribute(const TiXmlElement* p, const char* child, const char* name) {
    // TiXmlHandle gives a null element when w:pPr or the child is missing, so a missing attribute
    // reads as an empty string instead of failing.
    const TiXmlElement* e = TiXmlHandle(const_cast<TiXmlElement*>(p)).FirstChild("w:pPr").FirstChild(child).ToElement();
    return e && e->Attribute(name) ? e->Attribute(name) : "";
}

TFmtDataPtr Paragraph(TFmtBox box, std::vector<TFmtDataPtr> pieces) {
    return Element(kElemParagraph, box, std::move(pieces));
}

class CellNodeVisitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        PageImageList().clear();
        m_visitor.SetLineHeight(12);
        m_visitor.BeginCell(Box(100, 200, 150, 100));
    }
    void TearDown() override { PageImageList().clear(); }

    // One instance shared by all tests. BeginCell and SetLineHeight in SetUp reset what the
    // previous test left behind.
    CCellNodeVisitor& m_visitor = CCellNodeVisitor::Instance();
    TinyXMLNodeW m_tc{"w:tc"};
};

}  // namespace

TEST_F(CellNodeVisitorTest, ParagraphsGetExactLinesBelowTheCellTop) {
    // First paragraph 30 points below the cell top: a 24-point spacer and a
    // line of its height plus the 6 points left over.
    auto block = Element(kElemBlock, Box(100, 200, 150, 100),
                         {Paragraph(Box(110, 230, 50, 12), {Text(u"One", Box(110, 230, 30, 12))}),
                          Paragraph(Box(104, 245, 50, 10), {Text(u"Two", Box(104, 245, 30, 10))})});
    EXPECT_TRUE(m_visitor.Visit(block, 0, &m_tc));
    auto ps = Paragraphs(m_tc);
    ASSERT_EQ(ps.size(), 3u);
    // w:line is in twips: the 24-point spacer is 480, and the first line, 12 plus the 6 points
    // left over, is 18 points or 360.
    EXPECT_EQ(Attribute(ps[0], "w:spacing", "w:line"), "480");  // spacer: 24 points
    EXPECT_EQ(Texts(*ps[0]), "");
    EXPECT_EQ(Attribute(ps[1], "w:spacing", "w:line"), "360");  // 12 + 6 points
    EXPECT_EQ(Attribute(ps[1], "w:ind", "w:left"), "200");
    EXPECT_EQ(Attribute(ps[1], "w:ind", "w:right"), "-239");
    EXPECT_EQ(Texts(*ps[1]), "One");
    EXPECT_EQ(Attribute(ps[2], "w:spacing", "w:line"), "260");  // 255 - 242 = 13 points
    // Left indents count from the cell's left edge at 100: 110 gives 10 points or 200 twips, and
    // 104 gives 4 points or 80 twips.
    EXPECT_EQ(Attribute(ps[2], "w:ind", "w:left"), "80");
    EXPECT_EQ(Texts(*ps[2]), "Two");
    // The position ends at the last paragraph's bottom, 245 + 10, and the line height keeps that
    // paragraph's 13 points.
    EXPECT_FLOAT_EQ(m_visitor.VerticalPosition(), 255);
    EXPECT_FLOAT_EQ(m_visitor.LineHeight(), 13);
}

// From the rows: pieces whose tops are one point apart and that do not overlap sideways join into
// one paragraph, ordered left to right. Equal tops, tops 12 points apart, or a sideways overlap
// keep two paragraphs.
TEST_F(CellNodeVisitorTest, TwoParagraphsOnOneLineAreJoined) {
    struct Row {
        const char* why;
        float secondX, secondY;
        const char* texts;
        size_t paragraphs;
    } rows[] = {
        {"second right of the first, tops differ: joined", 200, 211, "Left|Right", 1},
        {"second left of the first: joined, left one first", 20, 211, "Right|Left", 1},
        {"equal tops: both stay", 200, 210, "Left|Right", 2},
        {"bottoms 12 points apart at 12-point text: both stay", 200, 222, "Left|Right", 2},
        {"overlapping sideways: both stay", 150, 211, "Left|Right", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        TinyXMLNodeW tc("w:tc");
        // Each row uses a new w:tc, so the visitor is restarted at the cell top.
        m_visitor.BeginCell(Box(0, 200, 400, 100));
        // "Left" is the first child; in the second row the piece named
        // "Right" lies on the left.
        auto block = Element(kElemBlock, Box(0, 200, 400, 100),
                             {Paragraph(Box(100, 210, 60, 12), {Text(u"Left", Box(100, 210, 60, 12))}),
                              Paragraph(Box(row.secondX, row.secondY, 40, 12),
                                        {Text(u"Right", Box(row.secondX, row.secondY, 40, 12))})});
        m_visitor.Visit(block, 0, &tc);
        std::string texts = Texts(tc);
        // Fillers between the joined pieces are runs of spaces.
        std::string without;
        for (size_t i = 0; i < texts.size(); ++i) {
            if (texts[i] == ' ') continue;
            without += texts[i];
        }
        while (without.find("||") != std::string::npos) without.erase(without.find("||"), 1);
        EXPECT_EQ(without, row.texts);
        EXPECT_EQ(Paragraphs(tc).size(), row.paragraphs);
    }
}

TEST_F(CellNodeVisitorTest, GapsBetweenPiecesGetSpaceFillers) {
    auto paragraph = Paragraph(Box(100, 200, 150, 12), {Text(u"A", Box(100, 200, 10, 12)),
                                                         Text(u"B", Box(111.5f, 200, 10, 12)),   // 1.5 points: one space
                                                         Text(u"C", Box(200, 200, 10, 12)),      // wide: many spaces
                                                         Text(u"D", Box(210.5f, 200, 10, 12))});  // 0.5 points: none
    m_visitor.Visit(paragraph, 0, &m_tc);
    std::string texts = Texts(m_tc);
    EXPECT_EQ(texts.substr(0, 6), "A| |B|");
    size_t c = texts.find("|C|");
    ASSERT_NE(c, std::string::npos);
    EXPECT_GT(c - 5, 4u) << texts;  // at least four spaces before C
    EXPECT_EQ(texts.substr(c), "|C|D");
    // The gaps are filled with spaces, not tab stops, so the paragraph properties carry no w:tabs.
    EXPECT_EQ(m_tc.FirstChildElement("w:p")->FirstChildElement("w:pPr")->FirstChildElement("w:tabs"), nullptr);
}

TEST_F(CellNodeVisitorTest, ImagesGoToThePageAndPathsStayInTheCell) {
    TSmartPtr<TFmtJpeg> jpeg(new TFmtJpeg);
    TSmartPtr<TFmtPolyline> path(new TFmtPolyline);
    path->box = Box(100, 200, 20, 1, 4);
    path->style.pen.enabled = 1;
    TSmartPtr<TFmtLineTo> segment(new TFmtLineTo);
    path->segments.push_back(segment);
    TSmartPtr<TFmtTable> nested(new TFmtTable);
    auto paragraph = Paragraph(Box(100, 200, 100, 12), {Text(u"x", Box(100, 200, 10, 12)), jpeg, path, nested});
    // Of the four pieces, only the JPEG leaves the cell, going to the shared PageImageList. The
    // pen-enabled polyline is written into the paragraph, and the nested table writes nothing.
    EXPECT_TRUE(m_visitor.Visit(paragraph, 0, &m_tc));
    ASSERT_EQ(PageImageList().size(), 1u);
    EXPECT_EQ(PageImageList()[0].get(), jpeg.get());
    auto ps = Paragraphs(m_tc);
    ASSERT_EQ(ps.size(), 1u);
    std::string xml = PrintNode(*ps[0]);
    EXPECT_NE(xml.find("VH_polygon4"), std::string::npos);  // the path is anchored in the paragraph
    EXPECT_EQ(xml.find("w:tbl"), std::string::npos);        // the nested table is not written
    EXPECT_EQ(xml.find("imagedata"), std::string::npos);
}

TEST_F(CellNodeVisitorTest, ElementWithoutChildrenGetsAnEmptyParagraph) {
    m_visitor.SetLineHeight(15);
    // A null element gives false and writes nothing. An element without children still gets one
    // paragraph, with its exact line set to the current line height: 15 points, or 300 twips.
    EXPECT_FALSE(m_visitor.Visit(TFmtDataPtr(), 0, &m_tc));
    m_visitor.Visit(Element(kElemBlock, Box(0, 0, 0, 0)), 0, &m_tc);
    auto ps = Paragraphs(m_tc);
    ASSERT_EQ(ps.size(), 1u);
    // The rsid attributes are fixed strings, so the printed paragraph can be compared whole.
    EXPECT_EQ(PrintNode(*ps[0]),
              "<w:p w:rsidR=\"005A76FB\" w:rsidRDefault=\"005A76FB\" w:rsidP=\"005A76FB\">\n"
              "    <w:pPr>\n"
              "        <w:spacing w:line=\"300\" w:lineRule=\"exact\" />\n"
              "    </w:pPr>\n"
              "</w:p>");
}

// Runs cannot stand in a cell: pieces met outside a paragraph are written
// into one.
TEST_F(CellNodeVisitorTest, PiecesOutsideParagraphsGetOne) {
    auto block = Element(kElemBlock, Box(100, 200, 150, 100),
                         {Text(u"Loose", Box(100, 200, 30, 12)), Text(u"piece", Box(140, 200, 30, 12))});
    m_visitor.Visit(block, 0, &m_tc);
    // No w:r stands directly under w:tc. Both loose pieces land in one paragraph, with the first
    // text first.
    EXPECT_EQ(m_tc.FirstChildElement("w:r"), nullptr);
    auto ps = Paragraphs(m_tc);
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(Texts(*ps[0]).substr(0, 6), "Loose|");
}
