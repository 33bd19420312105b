/*
 * Tests the text-box creator: each test builds line elements (paragraph elements holding
 * positioned text pieces), often inside a block, runs the creator in floating mode into an empty
 * "w:p", and inspects the w:r/w:pict/v:shape/v:textbox tree it writes. The frame is compared
 * against golden files with the line runs removed. The line paragraphs inside w:txbxContent are
 * checked for their w:line spacing, run texts and tab stops. Further tests cover the line boxes
 * the creator recomputes, the inputs it rejects, and the depth-first collection of lines from
 * nested blocks.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ObjectTestSupport.h"
#include "body/objects/TextBoxCreator.h"
#include "body/text/TextLayoutContext.h"

using namespace nsDOCX;
using namespace objects_test;

namespace {

// A transform turning a piece by `degrees`.
TFmtBox Rotated(TFmtBox box, int degrees) {
    // Only the 2×2 part of the matrix is replaced and the rest of the box is kept. At 90 degrees
    // m[0][1] is 1 and m[1][0] is -1, while m[0][0] is only near zero because cos(π/2) is not
    // exact.
    const double a = degrees * M_PI / 180;
    box.m[0][0] = static_cast<float>(std::cos(a));
    box.m[0][1] = static_cast<float>(std::sin(a));
    box.m[1][0] = static_cast<float>(-std::sin(a));
    box.m[1][1] = static_cast<float>(std::cos(a));
    return box;
}

// The pieces are moved into the paragraph element, so the caller's vector is left empty.
TSmartPtr<TFmtElemNode> Line(TFmtBox box, std::vector<TFmtDataPtr> pieces) {
    return Element(kElemParagraph, box, std::move(pieces));
}

// The text box with the runs of its lines taken out: their bytes are the
// run writer's business; what is checked here is the frame and the lines.
void DropLineRuns(TiXmlElement& e, int depth) {
    // The next sibling is read before RemoveChild, because TinyXML deletes the removed node. At
    // depth 0 the w:r that holds the picture is kept and descended into, and any deeper w:r (a
    // line's run) is dropped without being visited.
    for (TiXmlElement* c = e.FirstChildElement(); c;) {
        TiXmlElement* next = c->NextSiblingElement();
        if (depth > 0 && std::string(c->Value()) == "w:r")
            e.RemoveChild(c);
        else
            DropLineRuns(*c, depth + 1);
        c = next;
    }
}

// Frame works on clones inside a fresh "w:p", so the target keeps its runs for the later
// LineParagraphs and RunTexts checks in the same test.
std::string Frame(const TinyXMLNodeW& target) {
    TinyXMLNodeW copy("w:p");
    for (const TiXmlNode* c = target.FirstChild(); c; c = c->NextSibling()) copy.LinkEndChild(c->Clone());
    DropLineRuns(copy, 0);
    return PrintChildren(copy);
}

// The handle chain yields null as soon as any step is missing, so callers get nullptr rather than
// a crash.
const TiXmlElement* TextboxOf(const TinyXMLNodeW& target) {
    return TiXmlHandle(const_cast<TinyXMLNodeW*>(&target))
        .FirstChild("w:r").FirstChild("w:pict").FirstChild("v:shape").FirstChild("v:textbox").ToElement();
}

// Returns an empty vector when there is no text box or no w:txbxContent.
std::vector<const TiXmlElement*> LineParagraphs(const TinyXMLNodeW& target) {
    std::vector<const TiXmlElement*> out;
    const TiXmlElement* tb = TextboxOf(target);
    const TiXmlElement* content = tb ? tb->FirstChildElement("w:txbxContent") : nullptr;
    for (const TiXmlElement* p = content ? content->FirstChildElement("w:p") : nullptr; p;
         p = p->NextSiblingElement("w:p"))
        out.push_back(p);
    return out;
}

// Returns "" when w:pPr, w:spacing or the w:line attribute is absent, which is what the rows with
// no expected spacing compare against.
std::string LineSpacing(const TiXmlElement* p) {
    const TiXmlElement* s = TiXmlHandle(const_cast<TiXmlElement*>(p)).FirstChild("w:pPr").FirstChild("w:spacing").ToElement();
    return s && s->Attribute("w:line") ? s->Attribute("w:line") : "";
}

// Texts of the runs of a paragraph ("\t" for a tab run).
std::vector<std::string> RunTexts(const TiXmlElement* p) {
    std::vector<std::string> out;
    // A run holding a w:tab counts as a tab even if it also has w:t, and runs with neither are
    // skipped.
    for (const TiXmlElement* r = p->FirstChildElement("w:r"); r; r = r->NextSiblingElement("w:r")) {
        if (r->FirstChildElement("w:tab")) {
            out.push_back("\t");
        } else if (const TiXmlElement* t = r->FirstChildElement("w:t")) {
            out.push_back(t->GetText() ? t->GetText() : "");
        }
    }
    return out;
}

// The mode is passed by pointer, so the creator could change it, but these tests never look at it
// afterwards.
bool Create(const TFmtDataPtr& node, TinyXMLNodeW& target) {
    CTextBoxCreator creator;
    int mode = kModeFloating;
    return creator.Create(node, &mode, &target);
}

}  // namespace

TEST(TextBoxCreator, BlockWithTwoParagraphs) {
    // The first line's own box is wider than its pieces; it is recomputed
    // from them (x 100 to 190, y 200 to 214, z 8).
    auto first = Line(Box(90, 190, 300, 40, 2), {Text(u"First", Box(100, 202, 40, 12, 8)),
                                                 Text(u"line", Box(150, 200, 40, 14, 3))});
    auto second = Line(Box(100, 216, 60, 12), {Text(u"Second", Box(100, 216, 60, 12))});
    auto block = Element(kElemBlock, Box(90, 190, 300, 60), {first, second});
    TinyXMLNodeW target("w:p");
    EXPECT_FALSE(Create(block, target));  // a text box always reports false
    EXPECT_TRUE(MatchesGolden(Frame(target), "text_box_two_paragraphs.xml"));

    // The recomputed box runs from the leftmost piece (x 100) to the rightmost end (150 + 40 =
    // 190), giving a width of 90; the z-order 8 comes from the pieces (8 and 3).
    EXPECT_FLOAT_EQ(first->box.x, 100);
    EXPECT_FLOAT_EQ(first->box.width, 90);
    EXPECT_EQ(first->box.zorder, 8u);
    auto lines = LineParagraphs(target);
    ASSERT_EQ(lines.size(), 2u);
    // Only the first run of the first line is pinned down; what fills the 10-point gap between its
    // two pieces is left unchecked.
    EXPECT_EQ(RunTexts(lines[0]).front(), "First");
    EXPECT_EQ(RunTexts(lines[1]), std::vector<std::string>{"Second"});
}

TEST(TextBoxCreator, LayoutFlowFollowsTheFirstPiece) {
    struct Row {
        int degrees;
        const char* style;
        const char* line;
    } rows[] = {
        {0, "", "1600"},  // its own height
        {90, "layout-flow:vertical", "280"},  // its width, counted from its right edge
        {270, "layout-flow:vertical;mso-layout-flow-alt:bottom-to-top", "280"},  // its width
        {45, "", "240"},
    };
    // Spacing is in twips, 20 per point. Unturned, the 80-point height gives 1600; at 90 or 270
    // degrees the 14-point width gives 280; at 45 degrees there is no layout-flow style and the
    // line gets 240.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.degrees);
        auto line = Line(Box(100, 100, 14, 80), {Text(u"Vertical", Rotated(Box(100, 100, 14, 80), row.degrees))});
        TinyXMLNodeW target("w:p");
        Create(line, target);
        const TiXmlElement* tb = TextboxOf(target);
        ASSERT_NE(tb, nullptr);
        EXPECT_STREQ(tb->Attribute("style"), row.style);
        auto lines = LineParagraphs(target);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(LineSpacing(lines[0]), row.line);
    }
}

TEST(TextBoxCreator, VerticalFirstPiece) {
    auto line = Line(Box(300, 100, 14, 80), {Text(u"Up", Rotated(Box(300, 100, 14, 80, 6), 90))});
    TinyXMLNodeW target("w:p");
    EXPECT_FALSE(Create(line, target));
    EXPECT_TRUE(MatchesGolden(Frame(target), "text_box_vertical.xml"));
}

TEST(TextBoxCreator, VerticalLinesAreSpacedSideways) {
    // Lines of text turned by 90 degrees run right to left.
    auto first = Line(Box(200, 100, 14, 80), {Text(u"One", Rotated(Box(200, 100, 14, 80), 90))});
    auto second = Line(Box(180, 100, 14, 80), {Text(u"Two", Rotated(Box(180, 100, 14, 80), 90))});
    TinyXMLNodeW target("w:p");
    // The block spans both turned lines, x 180 to 214.
    Create(Element(kElemBlock, Box(180, 100, 34, 80), {first, second}), target);
    auto lines = LineParagraphs(target);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(LineSpacing(lines[1]), "400");  // 200 - 180 points
}

TEST(TextBoxCreator, GapsBecomeFillersOrTabStops) {
    auto line = Line(Box(100, 100, 300, 12), {Text(u"A", Box(100, 100, 10, 12)),
                                             Text(u"B", Box(112, 100, 10, 12)),     // 2 points: filler
                                             Text(u"C", Box(200, 100, 10, 12)),     // wide: tab
                                             Text(u"D", Box(210.5f, 100, 10, 12)),  // 0.5 points: nothing
                                             Text(u"   ", Box(260, 100, 20, 12))});  // spaces: as they are
    TinyXMLNodeW target("w:p");
    Create(line, target);
    auto lines = LineParagraphs(target);
    ASSERT_EQ(lines.size(), 1u);
    // A (100–110) to B (112) is a 2-point gap, giving one filler space; B ends at 122 and C starts
    // at 200, a wide gap giving a tab; D follows C's end at 210 by 0.5 points and gets nothing.
    EXPECT_EQ(RunTexts(lines[0]), (std::vector<std::string>{"A", " ", "B", "\t", "C", "D", "   "}));
    const TiXmlElement* pPr = lines[0]->FirstChildElement("w:pPr");
    const TiXmlElement* tabs = pPr->FirstChildElement();
    ASSERT_STREQ(tabs->Value(), "w:tabs");  // first, where Word expects it
    // The stop position is C's x measured from the line's left edge: (200 − 100) × 20 = 2000
    // twips.
    EXPECT_EQ(PrintNode(*tabs), "<w:tabs>\n    <w:tab w:val=\"left\" w:pos=\"2000\" />\n</w:tabs>");
}

TEST(TextBoxCreator, LineOfSpacesGetsNoFillersNorTabs) {
    auto line = Line(Box(100, 100, 300, 12), {Text(u" ", Box(100, 100, 5, 12)), Text(u"  ", Box(250, 100, 10, 12))});
    TinyXMLNodeW target("w:p");
    Create(line, target);
    auto lines = LineParagraphs(target);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(RunTexts(lines[0]), (std::vector<std::string>{" ", "  "}));
    // The line still carries a w:pPr, which this dereference relies on, even though the 245-point
    // gap gets no tab stop.
    EXPECT_EQ(lines[0]->FirstChildElement("w:pPr")->FirstChildElement("w:tabs"), nullptr);
}

TEST(TextBoxCreator, DistantLinesAreReachedWithEmptyParagraphs) {
    auto first = Line(Box(100, 100, 50, 10), {Text(u"Top", Box(100, 100, 50, 10))});
    auto second = Line(Box(100, 145, 50, 10), {Text(u"Low", Box(100, 145, 50, 10))});
    TinyXMLNodeW target("w:p");
    Create(Element(kElemBlock, Box(100, 100, 50, 55), {first, second}), target);
    auto lines = LineParagraphs(target);
    // 45 points to the second line with 10-point lines: 3 empty paragraphs,
    // then the line at 10 + 5 points.
    ASSERT_EQ(lines.size(), 5u);
    // The last line's spacing includes its own 10 points plus the 5 left over from the gap: 15 ×
    // 20 = 300.
    EXPECT_EQ(LineSpacing(lines[4]), "300");
    // The filler paragraphs are empty: not even a w:pPr child.
    EXPECT_EQ(lines[1]->FirstChild(), nullptr);
}

TEST(TextBoxCreator, NothingToWrite) {
    struct Row {
        const char* why;
        TFmtDataPtr node;
    } rows[] = {
        {"empty node", TFmtDataPtr()},
        {"a column is no text box", Element(kElemColumn, Box(0, 0, 10, 10), {Text(u"x", Box(0, 0, 5, 5))})},
        {"a block without paragraphs", Element(kElemBlock, Box(0, 0, 10, 10), {Text(u"x", Box(0, 0, 5, 5))})},
        {"first line without children", Element(kElemBlock, Box(0, 0, 10, 10), {Line(Box(0, 0, 5, 5), {})})},
        {"a text piece", Text(u"x", Box(0, 0, 5, 5))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        TinyXMLNodeW target("w:p");
        // Every rejected input returns false and leaves the target without any child.
        EXPECT_FALSE(Create(row.node, target));
        EXPECT_EQ(target.FirstChild(), nullptr);
    }
}

TEST(TextBoxLines, NestedBlocksDepthFirst) {
    auto a = Line(Box(0, 0, 1, 1), {});
    auto b = Line(Box(0, 1, 1, 1), {});
    auto c = Line(Box(0, 2, 1, 1), {});
    auto inner = Element(kElemBlock, Box(0, 0, 1, 1), {b});
    // The text piece "x" sits directly in the block, so it is skipped; lines with no pieces are
    // still collected.
    auto block = Element(kElemBlock, Box(0, 0, 1, 3), {a, inner, Text(u"x", Box(0, 0, 1, 1)), c});
    // Lines come in document order, with b from the inner block taking its place between a and c.
    auto lines = CollectTextBoxLines(block);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].get(), a.get());
    EXPECT_EQ(lines[1].get(), b.get());
    EXPECT_EQ(lines[2].get(), c.get());
}
