// The run writer: properties, fitting, rotation, hyperlinks, enclosed
// characters and script fallback, on small hand-made pieces.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "body/text/ParagraphLayout.h"
#include "body/text/TextCreator.h"
#include "fonts/FontMetrics.h"
#include "frame/package/Records.h"
#include "support/PageModelBuilder.h"

using namespace nsDOCX;
using namespace ottrel_test;

namespace {

// Each test starts from cleared singletons. Relationship ids therefore restart at rId1, and no
// line box, dot-leader flag or font-fallback switch carries over from an earlier test.
class TextRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        CRelationshipRegistry::Instance().Clear();
        CSharedDocument::Instance().Clear();
        // Assigning a default-constructed context resets every layout field at once, including the
        // dotLeader flag that BoldNarrowsMoreInsideADotLeader sets.
        CTextLayoutContext::Instance() = CTextLayoutContext();
    }
    void TearDown() override { CRelationshipRegistry::Instance().Clear(); }

    // The XML a piece writes into a paragraph, without the paragraph.
    std::string Write(const nsVHPDF::TFmtText& piece) {
        TinyXMLNodeW p("w:p");
        // The line box is the piece's own box, so the piece sits on its line and the baseline
        // shift comes out as "0" unless a test sets another line box.
        CTextLayoutContext::Instance().lineBox = piece.box;
        WriteTextPiece(piece, &p);
        std::string out;
        // Printing each child of the scratch paragraph keeps every run, field and hyperlink the
        // piece writes, without the w:p wrapper itself.
        for (const TiXmlNode* child = p.FirstChild(); child; child = child->NextSibling()) out += PrintNode(*child);
        return out;
    }
    // Val returns the text between the quotes of the first `<element w:val="` in the XML, or
    // "(none)" when there is no such element; for example "<w:sz w:val=\"24\" />" with "w:sz"
    // gives "24".
    static std::string Val(const std::string& xml, const std::string& element) {
        const std::string key = "<" + element + " w:val=\"";
        const size_t at = xml.find(key);
        if (at == std::string::npos) return "(none)";
        // The length is the closing quote's position minus the value's start, so only the
        // attribute's value is returned.
        return xml.substr(at + key.size(), xml.find('"', at + key.size()) - at - key.size());
    }
};

// Sizes are written as half-points rounded to the nearest whole. For example, 10.2 gives 20.4 and
// so 20, 10.3 gives 20.6 and so 21, and 9.75 gives 19.5 and so 20. Zero, negative and NaN sizes
// give "0", and a huge size stops at 3168.
TEST_F(TextRunTest, SizesInWholeHalfPointsRoundedToNearest) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        float size;
        const char* sz;
    } rows[] = {{12, "24"},   {10.5f, "21"}, {9.75f, "20"}, {10.2f, "20"}, {10.3f, "21"},
                {0, "0"},     {-3, "0"},     {nan, "0"},    {1e9f, "3168"}};
    for (const Row& r : rows) {
        auto piece = Text(u"Size", Box(0, 0, 30, 14), Attr(u"Arial", r.size));
        EXPECT_EQ(Val(Write(*piece), "w:sz"), r.sz) << r.size;
    }
}

// The box width is the width the text must fill. A small excess is spread as character spacing in
// twips, and a large one changes the w:w scale in whole percents. For example, half the measured
// width gives 50 and 0.287 of it gives 28.7, written as 28. Ten times the width would need 1000%,
// so the scale stays 100.
TEST_F(TextRunTest, FittingBySpacingOrScale) {
    const std::u16string text = u"abcdefghij";  // 10 characters
    // Fitted against the width at the size written, 24 half-points.
    const float measured = MeasureTextWidth(u"Arial", 12, false, false, text);
    // Every row is relative to this width; a zero measurement would make the expected values
    // meaningless.
    ASSERT_GT(measured, 0);
    // A face the machine lacks: the width of the face readers draw instead.
    const float standIn = MeasureTextWidth(u"No Such Face 42", 12, false, false, text);
    ASSERT_GT(standIn, 0);
    struct Row {
        const char* why;
        std::u16string face;
        float width;
        const char* spacing;
        const char* scale;
    } rows[] = {
        {"one point wider over ten characters: 1 twip each", u"Arial", measured + 1.05f, "1", "100"},
        {"exact width: trunc(-1)", u"Arial", measured, "-1", "100"},
        {"half the width is beyond spacing: scaled", u"Arial", measured / 2, "0", "50"},
        {"twice the width: scaled", u"Arial", measured * 2, "0", "200"},
        {"ten times the width: scale out of range falls back", u"Arial", measured * 10, "0", "100"},
        {"whole percents rounded down, never wider", u"Arial", measured * 0.287f, "0", "28"},
        {"a face not installed: fitted as its stand-in draws it", u"No Such Face 42", standIn, "-1", "100"},
        {"a face not installed, its stand-in twice as wide: scaled", u"No Such Face 42", standIn / 2, "0", "50"},
    };
    for (const Row& r : rows) {
        // Only the box width varies between rows; size 12 gives 24 half-points, matching the
        // measurement at 12.
        auto piece = Text(text, Box(10, 10, r.width, 14), Attr(r.face, 12));
        const std::string xml = Write(*piece);
        EXPECT_EQ(Val(xml, "w:spacing"), r.spacing) << r.why << "\n" << xml;
        EXPECT_EQ(Val(xml, "w:w"), r.scale) << r.why << "\n" << xml;
    }
}

// The style flags 1|4|8 yield bold, strike and a single underline, and no italic. The colour bytes
// print as lowercase hex "12ab0f", and the enabled yellow brush becomes the shading fill "ffff00".
TEST_F(TextRunTest, RunPropertiesInOrder) {
    auto piece = Text(u"Bold", Box(10, 10, 40, 14), Attr(u"Arial", 12, 1 | 4 | 8, {0x12, 0xab, 0x0f}));
    auto* brush = new nsVHPDF::TFmtBrush;
    brush->enabled = 1;
    brush->color = {255, 255, 0};
    piece->brush = nsVHPDF::TFmtBrushPtr(brush);
    const std::string xml = Write(*piece);
    // The schema's order of run properties.
    const char* order[] = {"<w:rFonts w:ascii=\"Arial\" w:eastAsia=\"Arial\" w:hAnsi=\"Arial\" w:cs=\"Arial\" />",
                           "<w:b />", "<w:strike />", "<w:noProof w:val=\"true\" />", "<w:color w:val=\"12ab0f\" />",
                           "<w:spacing w:val=", "<w:w w:val=", "<w:position w:val=\"0\" />", "<w:sz w:val=\"24\" />",
                           "<w:u w:val=\"single\" />", "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"ffff00\" />",
                           "<w:t>Bold</w:t>"};
    // Each part is searched from where the previous one was found, so a property written out of
    // schema order fails the assertion.
    size_t at = 0;
    for (const char* part : order) {
        const size_t found = xml.find(part, at);
        ASSERT_NE(found, std::string::npos) << part << "\n" << xml;
        at = found;
    }
    EXPECT_EQ(xml.find("<w:i />"), std::string::npos);
}

// With a unit transform the width scale comes from bold alone: 95 in normal text and 80 when the
// layout context marks a dot leader.
TEST_F(TextRunTest, BoldNarrowsMoreInsideADotLeader) {
    auto piece = Text(u"Bold", Box(10, 10, 40, 14), Attr(u"Arial", 12, 1));
    // The transform's scale is 1; bold alone narrows by 0.95, in a dot leader by 0.8.
    TinyXMLNodeW rPr("w:rPr");
    WriteRunProperties(&rPr, *piece);
    EXPECT_EQ(Val(PrintNode(rPr), "w:w"), "95");
    CTextLayoutContext::Instance().dotLeader = true;
    TinyXMLNodeW leader("w:rPr");
    WriteRunProperties(&leader, *piece);
    EXPECT_EQ(Val(PrintNode(leader), "w:w"), "80");
}

// The piece's bottom is 10+10=20 and the line's is 10+14=24. The 4 pt difference is written as 8
// half-points in w:position.
TEST_F(TextRunTest, BaselineShiftAgainstTheLine) {
    auto piece = Text(u"x", Box(10, 10, 6, 10), Attr(u"Arial", 8));
    CTextLayoutContext::Instance().lineBox = Box(0, 10, 100, 14);  // bottom 24, piece bottom 20
    TinyXMLNodeW rPr("w:rPr");
    WriteRunProperties(&rPr, *piece);
    EXPECT_EQ(Val(PrintNode(rPr), "w:position"), "8");
}

// Each row gives the matrix entries and the expected angle; 90, 180 and 270 come from the
// quarter-turn matrices. An offset in m[0][2] makes the 90-degree matrix read as 0, as do an
// all-zero matrix and a uniform scale of 2.
TEST_F(TextRunTest, RotationAngles) {
    struct Row {
        float m00, m01, m10, m11, m02;
        int degrees;
    } rows[] = {{1, 0, 0, 1, 0, 0},   {0, 1, -1, 0, 0, 90},   {-1, 0, 0, -1, 0, 180},
                {0, -1, 1, 0, 0, 270}, {0, 1, -1, 0, 5, 0},    {0, 0, 0, 0, 0, 0},
                {2, 0, 0, 2, 0, 0}};
    for (const Row& r : rows) {
        nsVHPDF::TFmtBox b;
        b.m[0][0] = r.m00, b.m[0][1] = r.m01, b.m[1][0] = r.m10, b.m[1][1] = r.m11, b.m[0][2] = r.m02;
        EXPECT_EQ(RotationAngle(b), r.degrees) << r.m00 << " " << r.m01 << " " << r.m02;
    }
}

// A quarter-turn run gets plain spacing 0 and scale 100 whatever its box, and no w:position
// element at all.
TEST_F(TextRunTest, RotatedRunKeepsNoSpacingNorShift) {
    auto piece = Text(u"Up the side", Box(10, 10, 14, 80), Attr(u"Arial", 12));
    piece->box.m[0][0] = 0, piece->box.m[0][1] = 1, piece->box.m[1][0] = -1, piece->box.m[1][1] = 0;
    const std::string xml = Write(*piece);
    EXPECT_EQ(Val(xml, "w:spacing"), "0");
    EXPECT_EQ(Val(xml, "w:w"), "100");
    EXPECT_EQ(Val(xml, "w:position"), "(none)");
}

// Spaces are written as &#160; references. The control characters U+0001 and U+0007 are dropped,
// while < and & are escaped.
TEST_F(TextRunTest, SpacesPrintAsNonBreakingReferences) {
    const std::string xml = Write(*Text(u"a b", Box(0, 0, 20, 14), Attr(u"Arial", 12)));
    EXPECT_NE(xml.find("<w:t>a&#160;b</w:t>"), std::string::npos) << xml;
    const std::string controls = Write(*Text(u"a\u0001<&\u0007", Box(0, 0, 20, 14), Attr(u"Arial", 12)));
    EXPECT_NE(controls.find("<w:t>a&lt;&amp;</w:t>"), std::string::npos) << controls;
}

// A web target is registered with quotes and brackets percent-encoded in lowercase hex. A bookmark
// and an unknown link type (77) both become local anchors written as w:anchor. Every row, anchor
// or not, adds one registry entry.
TEST_F(TextRunTest, HyperlinkKindsAndAnchors) {
    struct Row {
        uint32_t linkType;
        std::u16string target;
        int32_t kind;
        const char* attribute;  // written on w:hyperlink
        const char* registered;
    } rows[] = {
        {nsVHPDF::kLinkWeb, u"https://example.com/a?q=\"x\"[1]", kRelLinkWeb, "r:id=\"rId1\"",
         "https://example.com/a?q=%22x%22%5b1%5d"},
        {nsVHPDF::kLinkFile, u"docs/readme.txt", kRelLinkFileOrRelative, "r:id=\"rId2\"", "docs/readme.txt"},
        {nsVHPDF::kLinkMail, u"mailto:someone@example.com", kRelLinkMail, "r:id=\"rId3\"",
         "mailto:someone@example.com"},
        {nsVHPDF::kLinkBookmark, u"2", kRelLinkLocalFile, "w:anchor=\"2\"", "2"},
        {77, u"chapter", kRelLinkLocalFile, "w:anchor=\"chapter\"", "chapter"},
    };
    // The registry is cleared only in SetUp, so the n-th row's entry is rId<n>.
    int id = 0;
    for (const Row& r : rows) {
        auto piece = Linked(Text(u"link", Box(0, 0, 20, 14), Attr(u"Arial", 12)), r.linkType, r.target);
        const std::string xml = Write(*piece);
        ++id;
        const auto& entry = CRelationshipRegistry::Instance().entries.at("rId" + std::to_string(id));
        EXPECT_EQ(entry.kind, r.kind);
        EXPECT_EQ(entry.target, r.registered);
        EXPECT_NE(xml.find("<w:hyperlink " + std::string(r.attribute) + " w:history=\"1\">"), std::string::npos)
            << xml;
        // rfind from position 0 is a starts-with test on the attribute text.
        const bool anchor = std::string(r.attribute).rfind("w:anchor", 0) == 0;
        // An anchor link must carry no r:id anywhere in its XML; a relationship link must have
        // one.
        EXPECT_EQ(xml.find("r:id") == std::string::npos, anchor) << xml;
        // The style comes first in the first run's properties.
        const size_t inner = xml.find("<w:rPr>", xml.find("<w:hyperlink"));
        ASSERT_NE(inner, std::string::npos) << xml;
        // 37 is the exact length of the rStyle element, so the first element inside the
        // hyperlink's first rPr must be that style.
        EXPECT_EQ(xml.substr(xml.find('<', inner + 1), 37), "<w:rStyle w:val=\"HyperlinkDefault\" />") << xml;
        // The empty lead run before the link.
        EXPECT_EQ(xml.rfind("<w:r>\n    <w:rPr>\n        <w:rFonts w:ascii=\"Calibri\"", 0), 0u) << xml;
    }
}

// Kinds 1 to 4 write an eq \o\ac field that draws the text inside enclosures[kind-1]; the size
// stays 10 pt, or 20 half-points.
TEST_F(TextRunTest, EnclosedCharacters) {
    const char* enclosures[] = {"\u25CB", "\u25A1", "\u25B3", "\u25C7"};
    for (uint32_t kind = 1; kind <= 4; ++kind) {
        auto piece = Text(u"12", Box(0, 0, 20, 14), Attr(u"Arial", 10));
        piece->textKind = kind;
        const std::string xml = Write(*piece);
        size_t at = 0;
        // The parts must appear in this order: field begin, an empty preserved instrText, the
        // opener, the enclosure, a run with the fixed rsidRPr, the text with the closing
        // parenthesis, and field end.
        for (const std::string& part :
             {std::string("<w:fldChar w:fldCharType=\"begin\" />"), std::string("<w:instrText xml:space=\"preserve\" />"),
              std::string("<w:instrText>eq \\o\\ac(</w:instrText>"),
              "<w:instrText>" + std::string(enclosures[kind - 1]) + "</w:instrText>",
              std::string("w:rsidRPr=\"00C75307\""), std::string("<w:instrText>,12)</w:instrText>"),
              std::string("<w:fldChar w:fldCharType=\"end\" />")}) {
            const size_t found = xml.find(part, at);
            ASSERT_NE(found, std::string::npos) << kind << " " << part << "\n" << xml;
            at = found;
        }
        EXPECT_EQ(Val(xml, "w:sz"), "20");
    }
    auto other = Text(u"x", Box(0, 0, 20, 14), Attr(u"Arial", 10));
    // Kind 5 is outside 1 to 4: WriteTextPiece returns false and leaves the paragraph empty.
    other->textKind = 5;
    TinyXMLNodeW p("w:p");
    EXPECT_FALSE(WriteTextPiece(*other, &p));
    EXPECT_EQ(p.FirstChild(), nullptr);
}

// Text in a script the face does not cover switches all four rFonts slots to the script's fallback
// face. Cyrillic in Arial keeps Arial and writes no eastAsia slot. The fontFallback switch forces
// the fallback even for a covering face, and the renamed face is replaced even for Latin text.
TEST_F(TextRunTest, ScriptFallbackOfRunFonts) {
    struct Row {
        const char* why;
        std::u16string face, text;
        bool fallbackSwitch;
        const char* rFonts;
    } rows[] = {
        {"Chinese in a Latin face", u"Arial", u"\u4e2d\u6587", false,
         "<w:rFonts w:ascii=\"宋体\" w:eastAsia=\"宋体\" w:hAnsi=\"宋体\" w:cs=\"宋体\" />"},
        {"Thai in a Latin face", u"Arial", u"\u0e44\u0e17\u0e22", false,
         "<w:rFonts w:ascii=\"Cordia New\" w:eastAsia=\"Cordia New\" w:hAnsi=\"Cordia New\" w:cs=\"Cordia New\" />"},
        {"Cyrillic stays in a face that has it", u"Arial", u"\u0436\u0437", false,
         "<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:cs=\"Arial\" />"},
        {"a CJK face keeps Chinese", u"Noto Sans CJK SC", u"\u4e2d", false,
         "<w:rFonts w:ascii=\"Noto Sans CJK SC\" w:eastAsia=\"Noto Sans CJK SC\" w:hAnsi=\"Noto Sans CJK SC\" w:cs=\"Noto Sans CJK SC\" />"},
        {"the switch forces the fallback", u"Noto Sans CJK SC", u"\u4e2d", true,
         "<w:rFonts w:ascii=\"宋体\" w:eastAsia=\"宋体\" w:hAnsi=\"宋体\" w:cs=\"宋体\" />"},
        {"a renamed face", u"仿宋_GB2312", u"abc", false,
         "<w:rFonts w:ascii=\"华文仿宋\" w:eastAsia=\"华文仿宋\" w:hAnsi=\"华文仿宋\" w:cs=\"华文仿宋\" />"},
    };
    for (const Row& r : rows) {
        // The switch lives on the shared document, so each row sets it explicitly rather than
        // relying on the previous row's value.
        CSharedDocument::Instance().fontFallback = r.fallbackSwitch;
        TinyXMLNodeW rPr("w:rPr");
        WriteRunFonts(&rPr, *Text(r.text, Box(0, 0, 20, 14), Attr(r.face, 12)));
        EXPECT_NE(PrintNode(rPr).find(r.rFonts), std::string::npos) << r.why << "\n" << PrintNode(rPr);
    }
}

// A non-empty altFontName is written in place of the piece's own face name.
TEST_F(TextRunTest, AlternateNameWins) {
    auto attr = Attr(u"Primary", 12);
    attr->altFontName = u"Arial";
    TinyXMLNodeW rPr("w:rPr");
    WriteRunFonts(&rPr, *Text(u"abc", Box(0, 0, 20, 14), attr));
    EXPECT_NE(PrintNode(rPr).find("w:ascii=\"Arial\""), std::string::npos);
}

// A piece with neither attributes nor text still writes a run, at 24 half-points and with an empty
// w:t. The creator refuses null data by returning false.
TEST_F(TextRunTest, PieceWithoutAttributesOrText) {
    nsVHPDF::TSmartPtr<nsVHPDF::TFmtText> bare(new nsVHPDF::TFmtText);
    const std::string xml = Write(*bare);
    EXPECT_NE(xml.find("<w:sz w:val=\"24\" />"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<w:t></w:t>"), std::string::npos) << xml;
    CTextCreator creator;
    int mode = 0;
    TinyXMLNodeW p("w:p");
    EXPECT_FALSE(creator.Create(nsVHPDF::TFmtDataPtr(), &mode, &p));
}

}  // namespace
