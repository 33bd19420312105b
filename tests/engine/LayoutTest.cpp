// Layout stages on small hand-built raw pages.
#include <gtest/gtest.h>

#include "com/Text.h"
#include "layout/PageBuilder.h"

namespace engine {
namespace {

// Makes one raw character whose box is half the size wide and the size tall, starting at (x, y): a
// 10-point character at (20, 20) spans (20, 20) to (25, 30).
TRawChar Char(char32_t c, float x, float y, int font, float size = 10, uint32_t rgb = 0) {
    TRawChar ch;
    ch.c = c;
    ch.box = {x, y, x + size * 0.5f, y + size};
    ch.font = font;
    ch.size = size;
    ch.rgb = rgb;
    return ch;
}

// Places the characters of text side by side, each one starting where the one before ends, so
// "Hello" at x 20 in 10 points runs from 20 to 45. Each byte becomes one character, and text must
// not be empty because front() and back() are read.
TRawLine Line(const std::string& text, float x, float y, int font, float size = 10, uint32_t rgb = 0) {
    TRawLine line;
    for (char c : text) {
        line.chars.push_back(Char(static_cast<unsigned char>(c), x, y, font, size, rgb));
        x += size * 0.5f;
    }
    // The line box runs from the first character's left edge to the last one's right edge, one
    // size tall.
    line.box = {line.chars.front().box.x0, y, line.chars.back().box.x1, y + size};
    return line;
}

// A 200 x 100 page with two fonts: index 0 is a subset bold Arial name and index 1 plain Times, so
// bold in these tests comes from the name alone.
TRawPage TwoFontPage() {
    TRawPage page;
    page.width = 200, page.height = 100;
    page.fonts = {{"ABCDEF+Arial-BoldMT", false, false}, {"TimesNewRomanPSMT", false, false}};
    return page;
}

// A change of face, size, colour or link starts a new run: "ab" in font 0, "cd" in font 1, "e" at
// 14 points, "f" in red, and "g" at x 65 to 72 inside the link box from x 60 to 80, making five
// runs.
TEST(GroupLine, SplitsRunsByFontSizeColourAndLink) {
    TRawPage page = TwoFontPage();
    page.links.push_back({{60, 0, 80, 100}, "mailto:a@b.c", 0});
    std::vector<TFontFace> faces = {CleanFontName(page.fonts[0].name), CleanFontName(page.fonts[1].name)};
    TRawLine raw = Line("ab", 10, 10, 0);                        // Arial bold
    for (TRawChar c : Line("cd", 20, 10, 1).chars) raw.chars.push_back(c);       // Times
    for (TRawChar c : Line("e", 30, 10, 1, 14).chars) raw.chars.push_back(c);    // larger
    for (TRawChar c : Line("f", 40, 10, 1, 14, 0xFF0000).chars) raw.chars.push_back(c);  // red
    for (TRawChar c : Line("g", 65, 10, 1, 14, 0xFF0000).chars) raw.chars.push_back(c);  // link
    TTextLine line = GroupLine(raw, page, faces, TLayoutSettings{});
    ASSERT_EQ(line.runs.size(), 5u);
    EXPECT_EQ(line.runs[0].text, u"ab");
    EXPECT_EQ(line.runs[0].family, "Arial");
    EXPECT_EQ(line.runs[0].style, nsVHPDF::kStyleBold);
    EXPECT_EQ(line.runs[1].text, u"cd");
    EXPECT_EQ(line.runs[1].family, "Times New Roman");
    EXPECT_EQ(line.runs[2].text, u"e");
    EXPECT_EQ(line.runs[3].rgb, 0xFF0000u);
    // The run inside the link box refers to link 0, the page's only link.
    EXPECT_EQ(line.runs[4].link, 0);
    // charLeft holds one left edge per character, two for "cd".
    EXPECT_EQ(line.runs[1].charLeft.size(), 2u);
}

TEST(BuildPage, BlocksParagraphsAndFloatingLayer) {
    TRawPage page = TwoFontPage();
    TRawTextBlock block;
    block.lines.push_back(Line("Hello", 20, 20, 1));
    block.lines.push_back(Line("World", 20, 32, 1));
    TRawLine rotated = Line("Up", 150, 50, 1);
    // A direction of (0, -1) makes the line run upward, which takes it out of the block's flow.
    rotated.dirX = 0, rotated.dirY = -1;
    block.lines.push_back(rotated);
    block.box = {20, 20, 60, 42};
    page.blocks.push_back(block);
    TRawPath rule;
    rule.stroked = true;
    // The segment's first and last point pairs, (20, 50) and (120, 50), match the rule's box.
    rule.segments.push_back({false, {20, 50, 0, 0, 0, 0, 120, 50}});
    rule.box = {20, 50, 120, 50};
    // nextZ starts at 1 here, as the dump's z1 shows, and each drawn item takes the next value.
    rule.z = page.nextZ++;
    page.paths.push_back(rule);

    nsVHPDF::TSmartPtr<nsVHPDF::TFmtPage> model = LayOutPage(page);
    EXPECT_EQ(DumpPage(*model),
              "page (0.0,0.0,200.0,100.0) content (20.0,20.0,140.0,40.0)\n"
              "  float\n"
              "    group (0.0,0.0,200.0,100.0)\n"
              "      polyline (20.0,50.0,100.0,0.8) z1 pen1 brush0 segs=1\n"
              "  block (20.0,20.0,25.0,22.0)\n"
              "    float\n"
              "      group (0.0,0.0,200.0,100.0)\n"
              "        para (150.0,50.0,10.0,10.0)\n"
              "          text (150.0,50.0,10.0,10.0) 'Times New Roman' 10.0 -- #000000 \"Up\"\n"
              "    para (20.0,20.0,25.0,10.0) [2 lines justify 20.0-47.5 first 20.0 pitch 12.0] wraps\n"
              "      text (20.0,20.0,25.0,10.0) 'Times New Roman' 10.0 -- #000000 \"Hello\"\n"
              "    para (20.0,32.0,25.0,10.0)\n"
              "      text (20.0,32.0,25.0,10.0) 'Times New Roman' 10.0 -- #000000 \"World\"\n");
    // PageText gives the flow's lines first and the floating line after them, each ending in a
    // newline.
    EXPECT_EQ(PageText(*model), u"Hello\nWorld\nUp\n");

    // The rotated piece carries its rotation: 270 degrees for upward text.
    // The text below the only block is held by it.
    auto flowBlock = nsVHPDF::FmtCast<nsVHPDF::TFmtElemNode>(model->children[0], nsVHPDF::kFmtElemNode);
    ASSERT_TRUE(flowBlock);
    auto held = nsVHPDF::FmtCast<nsVHPDF::TFmtElemNode>(flowBlock->subElement, nsVHPDF::kFmtElemNode);
    ASSERT_TRUE(held);
    auto para = nsVHPDF::FmtCast<nsVHPDF::TFmtElemNode>(held->children[0], nsVHPDF::kFmtElemNode);
    auto text = nsVHPDF::FmtCast<nsVHPDF::TFmtText>(para->children[0], nsVHPDF::kFmtText);
    // The first matrix row holds cosine and sine of the rotation: 0 and -1 for 270 degrees.
    EXPECT_FLOAT_EQ(text->box.m[0][0], 0);
    EXPECT_FLOAT_EQ(text->box.m[0][1], -1);
}

// One link over the whole page and one word under it. The URI scheme or a "#page=" target picks
// the link type, and a page link's target is the page number from the link's third field, here 3.
TEST(BuildPage, LinksBecomeWebMailFileOrPageBookmarks) {
    struct Case {
        TRawLink link;
        uint32_t type;
        const char16_t* target;
    } cases[] = {
        {{{0, 0, 200, 100}, "https://example.org/", 0}, nsVHPDF::kLinkWeb, u"https://example.org/"},
        {{{0, 0, 200, 100}, "mailto:a@b.c", 0}, nsVHPDF::kLinkMail, u"mailto:a@b.c"},
        {{{0, 0, 200, 100}, "file:///tmp/x.pdf", 0}, nsVHPDF::kLinkFile, u"file:///tmp/x.pdf"},
        {{{0, 0, 200, 100}, "#page=3", 3}, nsVHPDF::kLinkBookmark, u"3"},
    };
    for (const Case& c : cases) {
        TRawPage page = TwoFontPage();
        page.links.push_back(c.link);
        TRawTextBlock block;
        block.lines.push_back(Line("link", 20, 20, 1));
        page.blocks.push_back(block);
        auto model = LayOutPage(page);
        // Walks to the first child three times over, which holds because the page has one block,
        // one line and one run.
        auto blockNode = nsVHPDF::FmtCast<nsVHPDF::TFmtElemNode>(model->children[0], nsVHPDF::kFmtElemNode);
        auto para = nsVHPDF::FmtCast<nsVHPDF::TFmtElemNode>(blockNode->children[0], nsVHPDF::kFmtElemNode);
        auto text = nsVHPDF::FmtCast<nsVHPDF::TFmtText>(para->children[0], nsVHPDF::kFmtText);
        ASSERT_TRUE(text->link) << c.link.uri;
        EXPECT_EQ(text->link->linkType, c.type) << c.link.uri;
        EXPECT_EQ(text->link->target, c.target) << c.link.uri;
    }
}

TEST(BuildPage, EmptyPageKeepsItsSize) {
    // With nothing on the page, the page and content boxes both span the whole 300 x 400.
    auto page = EmptyPage(300, 400);
    EXPECT_EQ(DumpPage(*page), "page (0.0,0.0,300.0,400.0) content (0.0,0.0,300.0,400.0)\n");
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// A page of pictures only still has a flow (one empty block): producers lay
// out the floating layer while walking the flow.
TEST(BuildPage, PictureOnlyPageGetsAnEmptyBlock) {
    // An 80 x 80 picture alone: the content box fits it, the picture lands in the floating layer,
    // and the flow gets one block with a zero box.
    TRawPage page;
    page.width = 100, page.height = 100;
    TRawImage img;
    img.box = {10, 10, 90, 90};
    img.z = page.nextZ++;
    img.pixelWidth = img.pixelHeight = 8;
    img.jpeg = {0xFF, 0xD8, 0xFF, 0xD9};
    page.images.push_back(img);
    EXPECT_EQ(DumpPage(*LayOutPage(page)),
              "page (0.0,0.0,100.0,100.0) content (10.0,10.0,80.0,80.0)\n"
              "  float\n"
              "    group (0.0,0.0,100.0,100.0)\n"
              "      jpeg (10.0,10.0,80.0,80.0) 8x8 z1\n"
              "  block (0.0,0.0,0.0,0.0)\n");

    // A page with nothing at all gets no children, not even the empty block.
    TRawPage blank;
    blank.width = 100, blank.height = 100;
    EXPECT_TRUE(LayOutPage(blank)->children.empty());
}


// Lines of one block (10-point characters, 5 points wide), `pitch` apart.
TRawPage BlockPage(const std::vector<std::pair<float, std::string>>& lines, float pitch = 12, float size = 10) {
    // Lines start at y 20 and step down by pitch, each at its own x, in font 1; the block box
    // grows to cover every line.
    TRawPage page = TwoFontPage();
    page.width = 400, page.height = 400;
    TRawTextBlock block;
    float y = 20;
    for (const auto& [x, text] : lines) {
        block.lines.push_back(Line(text, x, y, 1, size));
        block.box.Unite(block.lines.back().box);
        y += pitch;
    }
    page.blocks.push_back(block);
    return page;
}

// The flow's lines (paragraph elements of its blocks), in order.
std::vector<const nsVHPDF::TFmtElemNode*> FlowLines(const nsVHPDF::TFmtPage& page) {
    // Skips page children that are not element nodes and collects each element child of every
    // block, keeping page order.
    std::vector<const nsVHPDF::TFmtElemNode*> out;
    for (const auto& child : page.children) {
        auto block = nsVHPDF::FmtCast<nsVHPDF::TFmtElemNode>(child, nsVHPDF::kFmtElemNode);
        if (!block) continue;
        for (const auto& line : block->children)
            if (auto p = nsVHPDF::FmtCast<nsVHPDF::TFmtElemNode>(line, nsVHPDF::kFmtElemNode)) out.push_back(p.get());
    }
    return out;
}

TEST(Paragraphs, JustifiedLinesWithAnIndentAndAHyphenAreOneParagraph) {
    // Five lines, the first indented 10 points more, with "exam-" carried to "ple": layout must
    // see one justified paragraph. The longest lines hold 31 characters from x 20 and end at 20 +
    // 31 x 5 = 175.
    TRawPage page = BlockPage({
        {30, "Aaaa bbbb cccc dddd eeee ffff"},
        {20, "gggg hhhh iiii jjjj kkkk llll m"},
        {20, "nnnn oooo pppp qqqq rrrr exam-"},
        {20, "ple ssss tttt uuuu vvvv wwww xx"},
        {20, "end of it."},
    });
    auto model = LayOutPage(page);
    const auto lines = FlowLines(*model);
    ASSERT_EQ(lines.size(), 5u);
    const nsVHPDF::TFmtParaFormat* f = lines[0]->paraFormat.get();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->lineCount, 5);
    EXPECT_EQ(f->alignment, nsVHPDF::kAlignJustify);
    EXPECT_FLOAT_EQ(f->firstLeft, 30);
    EXPECT_FLOAT_EQ(f->left, 20);
    EXPECT_NEAR(f->pitch, 12, 0.01);
    // Wraps at the longest line plus a little, short of where the next
    // line's first word would have come up.
    EXPECT_GE(f->right, 175);
    EXPECT_LT(f->right, 175 + 2.5f + 15);
    EXPECT_EQ(f->headingLevel, 0);
    // Plain wraps, a hyphen wrap after "exam-", and a paragraph end on the last line.
    const uint8_t ends[] = {nsVHPDF::kLineWraps, nsVHPDF::kLineWraps, nsVHPDF::kLineHyphenWraps, nsVHPDF::kLineWraps,
                            nsVHPDF::kLineEndsParagraph};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(lines[i]->lineEnd, ends[i]) << i;
        if (i > 0) {
            // Only a paragraph's first line carries its format; the lines after it carry none.
            EXPECT_FALSE(lines[i]->paraFormat) << i;
        }
    }
}

// Each case lays out two lines of one block and checks whether they became one paragraph, and the
// list marker length of the first paragraph: "1.  " counts 4 with its two blanks, "- " counts 2.
TEST(Paragraphs, WhichNeighbouringLinesJoin) {
    struct Case {
        const char* why;
        std::vector<std::pair<float, std::string>> lines;
        bool joined;
        int markerLength;  // of the first line's paragraph
    } cases[] = {
        {"a list item's text wraps under its text", {{20, "1.  Aaaa bbbb cccc dddd eeee ff"}, {40, "gggg hhhh"}}, true, 4},
        {"two list items", {{20, "1.  Aaaa bbbb"}, {20, "2.  Cccc dddd"}}, false, 4},
        {"bullets", {{20, "- Aaaa bbbb"}, {20, "- Cccc dddd"}}, false, 2},
        {"a line ending a sentence, the next one starting another, ragged",
         {{20, "Aaaa bbbb cccc."}, {20, "Dddd eeee ffff gggg hhhh iiii jjjj."}}, false, 0},
        {"rows of cells", {{20, "Name        1.5       2.5"}, {20, "Other       3.5       4.5"}}, false, 0},
        {"a short label indented further than it is long", {{60, "Aaaa bb"}, {20, "Cccc dddd"}}, false, 0},
        {"characters the PDF does not name (the first one here)", {{20, "? aaaa bbbb cccc dddd eeee"}, {20, "ffff"}}, false, 0},
        // The line's end is a caption in another face and size, 15 points on.
        {"a caption beside the line", {{20, "Aaaa bbbb cccc dddd eeee ffff"}, {20, "gggg hhhh"}}, false, 0},
        {"the same words in the line's face", {{20, "Aaaa bbbb cccc dddd eeee ffff"}, {20, "gggg hhhh"}}, true, 0},
    };
    for (const Case& c : cases) {
        TRawPage page = BlockPage(c.lines);
        // In the case that starts with "?", that first character becomes U+FFFD, the code layout
        // sees for a character the PDF does not name.
        if (c.lines[0].second[0] == '?') page.blocks[0].lines[0].chars[0].c = 0xFFFD;
        const std::string why = c.why;
        if (why == "a caption beside the line" || why == "the same words in the line's face") {
            // "ffff" moved 15 points right; for the caption, in font 0 at 8 points.
            TRawLine& first = page.blocks[0].lines[0];
            const bool caption = why == "a caption beside the line";
            // chars.size() - 4 picks the last four characters; for the caption their boxes shrink
            // to 4 x 8 to match the 8-point size.
            for (size_t k = first.chars.size() - 4; k < first.chars.size(); ++k) {
                TRawChar& ch = first.chars[k];
                ch.box.x0 += 15, ch.box.x1 += 15;
                if (caption) ch.font = 0, ch.size = 8, ch.box.x1 = ch.box.x0 + 4, ch.box.y1 = ch.box.y0 + 8;
            }
            // Stretches the line box to the moved characters so the box and the characters agree.
            first.box.x1 = first.chars.back().box.x1;
        }
        auto model = LayOutPage(page);
        const auto lines = FlowLines(*model);
        ASSERT_EQ(lines.size(), 2u) << c.why;
        ASSERT_TRUE(lines[0]->paraFormat) << c.why;
        // A joined pair shows up as a two-line format on the first line and a line end other than
        // a paragraph end.
        EXPECT_EQ(lines[0]->paraFormat->lineCount, c.joined ? 2 : 1) << c.why;
        EXPECT_EQ(lines[0]->lineEnd != nsVHPDF::kLineEndsParagraph, c.joined) << c.why;
        EXPECT_EQ(lines[0]->paraFormat->markerLength, c.markerLength) << c.why;
        // For a wrapped list item the first line starts at the marker, x 20, and the continuation
        // lines up with the text at x 40.
        if (c.markerLength && c.joined) {
            EXPECT_FLOAT_EQ(lines[0]->paraFormat->firstLeft, 20) << c.why;
            EXPECT_FLOAT_EQ(lines[0]->paraFormat->left, 40) << c.why;
        }
    }
}

TEST(Paragraphs, HeadingsFromTheirSizeOrTheOutline) {
    // A 16-point line over 10-point text: a second-level heading by size;
    // named by a top-level outline entry it is a first-level one.
    TRawPage page = TwoFontPage();
    page.width = 400, page.height = 400;
    TRawTextBlock block;
    block.lines.push_back(Line("2 Results", 20, 20, 1, 16));
    // The body starts 24 points below the heading's top and then steps 12 points, the pitch of
    // 10-point text.
    block.lines.push_back(Line("Body text of the section.", 20, 44, 1));
    block.lines.push_back(Line("More body text here.", 20, 56, 1));
    page.blocks.push_back(block);
    for (bool outlined : {false, true}) {
        TRawPage copy = page;
        // The outline title leaves out the "2 " that starts the line and still names the heading.
        if (outlined) copy.outline.push_back(TRawOutlineTitle{u"Results", 0, false});
        auto model = LayOutPage(copy);
        auto lines = FlowLines(*model);
        ASSERT_EQ(lines.size(), 3u);
        ASSERT_TRUE(lines[0]->paraFormat);
        EXPECT_EQ(lines[0]->paraFormat->headingLevel, outlined ? 1 : 2);
        // The body line below keeps level 0 in both runs.
        EXPECT_EQ(lines[1]->paraFormat->headingLevel, 0);
    }
}

}  // namespace
}  // namespace engine
