// The schema rules table and its checker: small fragments showing each kind
// of fault the writer has had, and the expected parts of the package (the
// golden files the part and object writers are compared with).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/WmlRules.h"

namespace fs = std::filesystem;
using ottrel_test::WmlRules;

namespace {

// The table is loaded once, on first use, and shared by every test here. A load failure is
// reported in whichever test calls first, and the later tests then check against the returned
// table.
const WmlRules& Rules() {
    static const WmlRules rules = [] {
        std::string error;
        WmlRules r = WmlRules::Load(std::string(DOKUMO_TEST_DATA) + "/schema/wml-rules.txt", &error);
        EXPECT_FALSE(r.Empty()) << error;
        return r;
    }();
    return rules;
}

// Violations of every top-level element of `xml`, joined by newlines.
std::string Violations(const std::string& xml, const std::string& part = "fragment") {
    // A fragment that does not parse yields the parse error as its report, so the case fails
    // showing why.
    TiXmlDocument doc;
    doc.Parse(xml.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (doc.Error()) return std::string("parse error: ") + doc.ErrorDesc();
    std::string out;
    // Each top-level element is checked as a root, with no parent, so only the plain-name rules
    // apply to it.
    for (const TiXmlElement* e = doc.FirstChildElement(); e; e = e->NextSiblingElement())
        for (const std::string& v : Rules().Check(*e, part)) out += v + "\n";
    return out;
}

// One checker case: `expected` must occur as a substring of the joined report, and an empty
// `expected` requires the whole report to be empty.
struct Case {
    const char* name;
    const char* xml;
    const char* expected;  // part of the report; empty: valid
};

// The columns case holds 46 w:col elements, so the report names the 46th as one more than the
// limit of 45.
const Case kCases[] = {
    {"valid run", R"(<w:r><w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/><w:b/><w:noProof w:val="true"/>
        <w:color w:val="1f2e3d"/><w:spacing w:val="-3"/><w:w w:val="95"/><w:position w:val="-4"/><w:sz w:val="24"/>
        <w:u w:val="none"/><w:shd w:val="clear" w:color="auto" w:fill="ffff00"/></w:rPr><w:t>a b</w:t></w:r>)",
     ""},
    {"fractional font size",
     R"(<w:r><w:rPr><w:sz w:val="24.5"/></w:rPr></w:r>)",
     "/w:r/w:rPr[1]/w:sz[1]: attribute w:val=\"24.5\" is not a valid ST_HpsMeasure"},
    {"fractional baseline shift",
     R"(<w:r><w:rPr><w:position w:val="3.5"/></w:rPr></w:r>)",
     "w:position[1]: attribute w:val=\"3.5\" is not a valid ST_SignedHpsMeasure"},
    {"a size with its unit is a measure", R"(<w:r><w:rPr><w:sz w:val="12pt"/></w:rPr></w:r>)", ""},
    {"run properties out of order",
     R"(<w:r><w:rPr><w:u w:val="none"/><w:sz w:val="24"/></w:rPr></w:r>)",
     "/w:r/w:rPr[1]: child <w:sz> comes after <w:u>; the schema puts it before"},
    {"run properties before the run's text only",
     R"(<w:r><w:t>x</w:t><w:rPr/></w:r>)", "child <w:rPr> comes after <w:t>"},
    {"negative first-line indent",
     R"(<w:p><w:pPr><w:ind w:left="200" w:firstLine="-20"/></w:pPr></w:p>)",
     "attribute w:firstLine=\"-20\" is not a valid ST_TwipsMeasure"},
    {"hanging indent", R"(<w:p><w:pPr><w:ind w:left="-200" w:hanging="20"/></w:pPr></w:p>)", ""},
    {"section properties ahead of the spacing",
     R"(<w:p><w:pPr><w:sectPr><w:pgSz w:w="12240" w:h="15840"/></w:sectPr><w:spacing w:line="240"/></w:pPr></w:p>)",
     "child <w:spacing> comes after <w:sectPr>"},
    {"missing required value", R"(<w:r><w:rPr><w:color/></w:rPr></w:r>)", "required attribute w:val missing"},
    {"attribute without prefix",
     R"(<w:tbl><w:tblPr><w:tblpPr vertAnchor="page"/></w:tblPr><w:tblGrid/></w:tbl>)",
     "attribute vertAnchor=\"page\" is not allowed here"},
    {"table without grid", R"(<w:tbl><w:tblPr/></w:tbl>)", "required child <w:tblGrid> missing"},
    {"cell without paragraph", R"(<w:tc><w:tcPr/></w:tc>)", "/w:tc: required child <"},
    {"horizontal merge by count", R"(<w:tc><w:tcPr><w:hMerge w:val="2"/></w:tcPr><w:p/></w:tc>)",
     "w:hMerge[1]: attribute w:val=\"2\" is not a valid ST_Merge"},
    {"cell margins after borders",
     R"(<w:tc><w:tcPr><w:tcW w:w="10" w:type="dxa"/><w:tcMar/><w:tcBorders/></w:tcPr><w:p/></w:tc>)",
     "child <w:tcBorders> comes after <w:tcMar>"},
    {"negative grid column", R"(<w:tblGrid><w:gridCol w:w="-5"/></w:tblGrid>)", "not a valid ST_TwipsMeasure"},
    {"Word's wrap in a VML shape",
     R"(<w:pict><v:shape id="a" style="width:12.5pt"><w:wrap anchorx="page"/></v:shape></w:pict>)",
     "child <w:wrap> is not allowed here"},
    {"VML wrap", R"(<w:pict><v:shape id="a" stroked="f"><w10:wrap anchorx="page" anchory="page"/></v:shape></w:pict>)",
     ""},
    {"VML switch", R"(<w:pict><v:shape filled="no"/></w:pict>)", "filled=\"no\" is not a valid ST_TrueFalse"},
    {"element of the schema not in the table", R"(<w:p><w:pPr><w:numPr/></w:pPr></w:p>)",
     "w:numPr[1]: element not in the schema rules"},
    {"text where none belongs", R"(<w:p>stray</w:p>)", "text \"stray\" is not allowed here"},
    {"more columns than a section holds",
     "<w:cols><w:col/><w:col/><w:col/><w:col/><w:col/><w:col/><w:col/><w:col/><w:col/><w:col/>"
     "<w:col/><w:col/><w:col/><w:col/><w:col/><w:col/><w:col/><w:col/><w:col/><w:col/>"
     "<w:col/><w:col/><w:col/><w:col/><w:col/><w:col/><w:col/><w:col/><w:col/><w:col/>"
     "<w:col/><w:col/><w:col/><w:col/><w:col/><w:col/><w:col/><w:col/><w:col/><w:col/>"
     "<w:col/><w:col/><w:col/><w:col/><w:col/><w:col/></w:cols>",
     "occurs more often than the schema allows (45)"},
    {"math settings are another schema's", R"(<w:settings><m:mathPr><m:anything/></m:mathPr></w:settings>)", ""},
};

// The expected texts are substrings, so a case may name only the tail of a path or part of a
// message and still match.
TEST(WmlRules, FaultsAreNamedWithPathAttributeAndValue) {
    for (const Case& c : kCases) {
        const std::string got = Violations(c.xml);
        if (*c.expected == '\0')
            EXPECT_EQ(got, "") << c.name;
        else
            EXPECT_NE(got.find(c.expected), std::string::npos) << c.name << "\ngot: " << got;
    }
}

TEST(WmlRules, MalformedTableIsRefused) {
    const fs::path path = fs::temp_directory_path() / "wml-rules-bad.txt";
    for (const char* text : {"A w:x w:val=ST_NoSuchType\n", "E w:x (@NoGroup)*\n", "Q w:x\n"}) {
        // The same file is rewritten for each text; the ofstream truncates it and is flushed when
        // the temporary is destroyed at the end of the statement.
        std::ofstream(path) << text;
        std::string error;
        EXPECT_TRUE(WmlRules::Load(path.string(), &error).Empty()) << text;
        EXPECT_NE(error.find(":1: "), std::string::npos) << error;
    }
    fs::remove(path);
}

// The part and object writers are compared with these files byte for byte,
// so what the writers produce is what is checked here.
TEST(WmlRules, ExpectedPartsAndObjectsFollowTheSchema) {
    const fs::path root(DOKUMO_TEST_DATA);
    int checked = 0;
    // Files in either golden folder that contain no "<w:" are skipped. The rest are checked whole,
    // with the file name as the part label.
    for (const fs::path& dir : {root / "frame" / "golden", root / "body" / "objects" / "golden"}) {
        for (const auto& entry : fs::directory_iterator(dir)) {
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string xml = text.str();
            if (xml.find("<w:") == std::string::npos) continue;  // not WordprocessingML
            EXPECT_EQ(Violations(xml, entry.path().filename().string()), "");
            ++checked;
        }
    }
    // A minimum count keeps an empty or moved golden folder from passing with nothing checked.
    EXPECT_GE(checked, 13);
}

}  // namespace
