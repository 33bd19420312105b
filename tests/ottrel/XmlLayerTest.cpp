/*
 * Checks the XML layer: how EscapeXml treats references, markup and control characters, the
 * indented layout PrintDocument and PrintNode give a TinyXMLNodeW tree, UTF-8 and UTF-16
 * conversion of bad input, and how Twips, HalfPoints and ColorHex round and clamp. Each table
 * row's reason is streamed into its failure message.
 */
#include <gtest/gtest.h>

#include "frame/xml/TinyXml.h"
#include "frame/xml/Units.h"

using namespace nsDOCX;

namespace {

struct EscapeRow {
    const char* input;
    const char* expected;
    const char* why;
};

TEST(XmlEscape, Table) {
    const EscapeRow rows[] = {
        {"a&b", "a&amp;b", "plain ampersand"},
        {"&#x41;", "&#x41;", "hexadecimal reference passes"},
        {"&#xZZ;", "&amp;#xZZ;", "not hexadecimal: escaped"},
        {"&#x41", "&amp;#x41", "unterminated reference: escaped"},
        {"&#160;", "&amp;#160;", "decimal reference is escaped"},
        {"<\"'>", "&lt;&quot;&apos;&gt;", "markup characters"},
        {"a\x01\x1f" "b", "ab", "control characters XML forbids are dropped"},
        {"a\tb\nc\rd", "a\tb\nc\rd", "tab, LF and CR stay"},
        {"\xe4\xb8\xad", "\xe4\xb8\xad", "UTF-8 passes"},
    };
    for (const auto& row : rows) EXPECT_EQ(EscapeXml(row.input), row.expected) << row.why;
}

TEST(XmlPrint, LayoutOfTheLibrary) {
    TiXmlDocument doc;
    AddDeclaration(doc);
    auto* root = new TinyXMLNodeW("w:r");
    doc.LinkEndChild(root);
    root->Attr("w:a", "1&2");
    root->Add("w:rPr");
    root->Add("w:t")->Text(std::string("two words"));
    // The attribute's ampersand becomes &amp;, the childless w:rPr prints self-closed, and the
    // plain space in the text is printed as &#160;.
    EXPECT_EQ(PrintDocument(doc),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
              "<w:r w:a=\"1&amp;2\">\n"
              "    <w:rPr />\n"
              "    <w:t>two&#160;words</w:t>\n"
              "</w:r>\n");
}

TEST(XmlPrint, CdataTextBreaksTheLine) {
    TinyXMLNodeW el("w:instrText");
    el.Text("EQ \\o", true);
    // With the CDATA flag the text gets its own line, one level deeper than the opening tag (8
    // spaces at depth 1), and the closing tag starts at column zero.
    EXPECT_EQ(PrintNode(el, 1), "    <w:instrText>\n        <![CDATA[EQ \\o]]>\n</w:instrText>");
}

TEST(Utf, RoundTripAndBadInput) {
    std::u16string s = u"A\u00e9\u4e2d\U0001F600";
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(s)), s);
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xef\xbf\xbd");  // lone surrogate
    // Each of the two leftover bytes of the cut sequence gives its own U+FFFD.
    EXPECT_EQ(Utf8ToUtf16("a\xe4\xb8"), u"a\ufffd\ufffd");                      // truncated sequence
}

TEST(Units, Twips) {
    // Twentieths of a point, rounded to nearest: 612 gives 12240, 0.025 gives 0.5 and rounds up to
    // 1, and 1583.9 gives 31678.
    EXPECT_EQ(Twips(612), 12240);
    EXPECT_EQ(Twips(0.0001f), 0);
    EXPECT_EQ(Twips(0.025f), 1);
    EXPECT_EQ(Twips(1583.9f), 31678);
    // NaN gives 0, and results past the int32 range clamp to its ends.
    EXPECT_EQ(Twips(std::nan("")), 0);
    EXPECT_EQ(Twips(1e30), INT32_MAX);
    // Nearest, also below zero: -1.3 twips is -1, -1.7 twips is -2.
    EXPECT_EQ(Twips(-0.065), -1);
    EXPECT_EQ(Twips(-0.085), -2);
    EXPECT_EQ(Twips(-1e30), INT32_MIN);
    EXPECT_EQ(HalfPoints(12), 24);
    // Doubled, then rounded to nearest: 12.24 is 24.48 and gives 24, 12.26 is 24.52 and gives 25,
    // and -1.8 is -3.6 and gives -4.
    EXPECT_EQ(HalfPoints(12.24), 24);
    EXPECT_EQ(HalfPoints(12.26), 25);
    EXPECT_EQ(HalfPoints(-1.8), -4);
    EXPECT_EQ(ColorHex(255, 0, 16), "ff0010");
}

}  // namespace
