// Exact bytes of the fixed package parts, and the record-driven pieces:
// relationship order and targets, image content types, the zoom rule.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <regex>
#include <set>

#include "PackageTestSupport.h"
#include "frame/package/DocxCreator.h"
#include "frame/parts/AppFileCreator.h"
#include "frame/parts/ContentTypesFileCreator.h"
#include "frame/parts/CoreFileCreator.h"
#include "frame/parts/DocumentXmlRelsFileCreator.h"
#include "frame/parts/FontTableFileCreator.h"
#include "frame/parts/NotesFileCreator.h"
#include "frame/parts/RelsFileCreator.h"
#include "frame/parts/SettingsFileCreator.h"
#include "frame/parts/StylesFileCreator.h"
#include "frame/parts/ThemeFileCreator.h"
#include "frame/parts/WebSettingFileCreator.h"

using namespace nsDOCX;
using namespace nsDOCX::test;

namespace {

// Each test starts and ends with the package records reset, because part names, relationships,
// image kinds and the shared document are process-wide singletons that would otherwise carry over
// from one test to the next.
class FixedPartTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset clears CPartNames, so SetNames must come after it and not before.
        ResetPackageRecords();
        CPartNames::Instance().SetNames();
    }
    // Resetting again on the way out leaves cleared records for tests that use no fixture, such as
    // the RelationshipTarget and Styles tests.
    void TearDown() override { ResetPackageRecords(); }

    // Writes the part through Create (the real file path) and returns the bytes.
    std::string Write(CFileCreator& writer) {
        // Every call writes the same file in the test's own folder, so each part overwrites the
        // one written before it.
        std::string path = m_folder / "part.xml";
        // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning
        // void; a failed Create still goes on to read and compare whatever the file holds.
        EXPECT_TRUE(writer.Create(path));
        return ReadBytes(path);
    }

    TempFolder m_folder;
};

// A golden file name paired with a factory, so each row builds its own fresh writer when the loop
// reaches it.
struct GoldenRow {
    const char* golden;
    std::function<std::unique_ptr<CFileCreator>()> make;
};

// The lambda captures nothing; the unique_ptr<T> it makes converts to unique_ptr<CFileCreator>
// because every T listed derives from CFileCreator.
template <class T>
std::function<std::unique_ptr<CFileCreator>()> Make() {
    return [] { return std::make_unique<T>(); };
}

// Records as for a document without images or links.
TEST_F(FixedPartTest, EveryFixedPartMatchesItsGoldenFile) {
    // Fills the relationship registry with the fixed entries only, which is what the golden rels
    // and content-types files were written from; the temporary creator serves just this call.
    CDocxCreator().RegisterFixedRelationships();
    const GoldenRow rows[] = {
        {"content_types.xml", Make<CContent_typesFileCreator>()},
        {"rels.xml", Make<CRelsFileCreator>()},
        {"document_xml_rels.xml", Make<CDocument_xml_relsFileCreator>()},
        {"app.xml", Make<CAppFileCreator>()},
        {"core.xml", Make<CCoreFileCreator>()},
        {"webSettings.xml", Make<CWebSettingFileCreator>()},
        {"settings.xml", Make<CSettingsFileCreator>()},
        {"styles.xml", Make<CStylesFileCreator>()},
        {"theme1.xml", Make<CThemeFileCreator>()},
        {"fontTable.xml", Make<CFontTableFileCreator>()},
        {"footnotes.xml", Make<CFootnotesFileCreator>()},
        {"endnotes.xml", Make<CEndnotesFileCreator>()},
    };
    for (const auto& row : rows) {
        std::string expected = ReadBytes(GoldenPath(row.golden));
        // An empty golden file would make every comparison meaningless, so the whole test stops
        // here instead of reporting a byte mismatch.
        ASSERT_FALSE(expected.empty()) << "missing golden file " << row.golden;
        auto writer = row.make();
        // FirstDifference gives "" on equality, otherwise the first differing offset with up to
        // 100 bytes of context from both sides, which lands in the failure message.
        EXPECT_EQ(FirstDifference(Write(*writer), expected), "") << row.golden;
    }
}

TEST_F(FixedPartTest, WriterIsReusableAndFailsOnUnwritablePath) {
    CAppFileCreator writer;
    std::string first = Write(writer);
    EXPECT_EQ(Write(writer), first) << "Save empties the document, so a second Create gives the same bytes";
    // The subfolder "missing" does not exist and Create does not make parent folders, so opening
    // the file fails and Create returns false.
    EXPECT_FALSE(writer.Create(m_folder / "missing/part.xml"));
}

// Collects capture group 1 of each non-overlapping match, in text order; the pattern must contain
// at least one group.
std::vector<std::string> Matches(const std::string& text, const std::string& pattern) {
    std::vector<std::string> out;
    std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

// The fixed registration gives rId1 to rId7, and the four adds take rId8 to rId11 in call order:
// image1 rId8, web rId9, mail rId10, image2 rId11. Sorted byte-wise, "rId1" is a prefix of "rId10"
// and so comes first, and "rId10" and "rId11" sort before "rId2" because '1' < '2'.
TEST_F(FixedPartTest, RelationshipsAreListedInByteWiseIdOrder) {
    CDocxCreator().RegisterFixedRelationships();
    auto& registry = CRelationshipRegistry::Instance();
    registry.Add(kRelImage, "media/image1.png");
    registry.Add(kRelLinkWeb, "example.com");
    registry.Add(kRelLinkMail, "a@b.c");
    registry.Add(kRelImage, "media/image2.jpeg");
    CDocument_xml_relsFileCreator writer;
    std::string xml = Write(writer);
    EXPECT_EQ(Matches(xml, "Id=\"(rId[0-9]+)\""),
              (std::vector<std::string>{"rId1", "rId10", "rId11", "rId2", "rId3", "rId4", "rId5", "rId6", "rId7",
                                        "rId8", "rId9"}));
    // rId10 being the mail link confirms the ids follow add order; the mailto prefix is added and
    // the link is marked External.
    EXPECT_NE(xml.find("<Relationship Id=\"rId10\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                       "relationships/hyperlink\" Target=\"mailto:a@b.c\" TargetMode=\"External\" />"),
              std::string::npos);
    EXPECT_NE(xml.find("<Relationship Id=\"rId11\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                       "relationships/image\" Target=\"media/image2.jpeg\" />"),
              std::string::npos)
        << "images are internal: no TargetMode";
}

// One case: relationship kind, target as registered, target as written, and the reason printed on
// failure.
struct TargetRow {
    int32_t kind;
    const char* registered;
    const char* written;
    const char* why;
};

// A plain test with no fixture, since the transformation is called directly with a kind and a
// target.
TEST(RelationshipTarget, Transformation) {
    // Web links keep their spaces, while both file kinds turn backslashes into slashes and spaces
    // into %20. An empty target is first replaced by a fixed text, and the kind's own rule then
    // applies to it, so a web kind puts a scheme in front.
    const TargetRow rows[] = {
        {kRelLinkWeb, "www.example.com/a b", "http://www.example.com/a b", "web: scheme added, space kept"},
        {kRelLinkWeb, "http://example.com", "http://example.com", "web: http kept"},
        {kRelLinkWeb, "https://example.com/x", "https://example.com/x", "web: another scheme is not prefixed"},
        {kRelLinkMail, "mailto:someone@example.com", "mailto:someone@example.com", "mail: not prefixed twice"},
        {kRelLinkMail, "someone@example.com", "mailto:someone@example.com", "mail: prefixed"},
        {kRelLinkFileOrRelative, "C:\\My Docs\\a b.pdf", "file:///C:/My%20Docs/a%20b.pdf",
         "file or relative: absolute path becomes a file URL"},
        {kRelLinkFileOrRelative, "/home/u/my file.pdf", "file:///home/u/my%20file.pdf",
         "file or relative: a path from the root keeps three slashes"},
        {kRelLinkFileOrRelative, "../x y/z.pdf", "../x%20y/z.pdf", "file or relative: ../ stays relative"},
        {kRelLinkFileOrRelative, "..\\x\\z.pdf", "../x/z.pdf", "file or relative: ..\\ stays relative"},
        {kRelLinkFileOrRelative, "z y.pdf", "z%20y.pdf", "file or relative: no separator stays relative"},
        {kRelLinkLocalFile, "D:\\a b.pdf", "file:///D:/a%20b.pdf", "local file: always a file URL"},
        {kRelImage, "media/image1.png", "media/image1.png", "image: unchanged"},
        {kRelStyles, "styles.xml", "styles.xml", "styles: unchanged"},
        {kRelImage, "", "Sorry!This&#160;link&#160;is&#160;not&#160;exist.docx", "empty: replacement"},
        {kRelLinkWeb, "", "http://Sorry!This&#160;link&#160;is&#160;not&#160;exist.docx",
         "empty web link: replacement then scheme"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(TransformRelationshipTarget(row.kind, row.registered), row.written) << row.why;
}

TEST_F(FixedPartTest, EmptyTargetIsWrittenWithEscapedReplacement) {
    // The replacement text already holds &#160; entities, and writing it as an attribute escapes
    // each '&' to &amp;, giving the doubled form searched for below. A file-or-relative target is
    // written with TargetMode External.
    CRelationshipRegistry::Instance().Add(kRelLinkFileOrRelative, "");
    CDocument_xml_relsFileCreator writer;
    EXPECT_NE(Write(writer).find("Target=\"Sorry!This&amp;#160;link&amp;#160;is&amp;#160;not&amp;#160;exist.docx\" "
                                 "TargetMode=\"External\""),
              std::string::npos);
}

struct ImageKindsRow {
    std::set<int32_t> kinds;
    // A std::set keeps no insertion order, so the expected order is the writer's, whatever order
    // the braces list the kinds in.
    std::vector<std::string> defaults;  // Extension/ContentType pairs in written order
};

TEST_F(FixedPartTest, ImageDefaultsFollowTheKindSet) {
    // An empty set writes no image defaults, and the value 7 next to kImageGif adds no entry of
    // its own.
    const ImageKindsRow rows[] = {
        {{}, {}},
        {{kImageJpeg, kImagePng}, {"png image/png", "jpeg image/jpeg"}},
        {{kImageBmp, kImageTiff}, {"bmp image/jpeg", "tif image/tif"}},
        {{kImageGif, 7}, {"gif image/gif"}},
    };
    for (const auto& row : rows) {
        // Each row replaces the whole set, so rows do not accumulate.
        CImageKindSet::Instance().kinds = row.kinds;
        CContent_typesFileCreator writer;
        std::string xml = Write(writer);
        std::vector<std::string> defaults;
        // Only lowercase extensions with an image/ content type match, so the rels and xml
        // defaults are left out.
        std::regex re("<Default Extension=\"([a-z]+)\" ContentType=\"(image/[a-z]+)\" />");
        for (auto it = std::sregex_iterator(xml.begin(), xml.end(), re); it != std::sregex_iterator(); ++it)
            defaults.push_back((*it)[1].str() + " " + (*it)[2].str());
        EXPECT_EQ(defaults, row.defaults) << "kinds: " << row.kinds.size();
        // Image entries stand between the footnotes override and the rels default.
        if (!row.defaults.empty()) {
            // The order checked is: footnotes override, then the first image default, then the
            // rels default.
            EXPECT_LT(xml.find("footnotes.xml"), xml.find("image/"));
            EXPECT_LT(xml.find("image/"), xml.find("Extension=\"rels\""));
        }
    }
}

struct ZoomRow {
    float height;
    const char* zoom;
};

// fullPage is written only when the height is strictly above 900: 900.0 gives the plain element
// and 900.5 gives fullPage. NaN compares false with everything, so it falls to the plain form.
TEST_F(FixedPartTest, ZoomIsFullPageOnlyAbove900Points) {
    const ZoomRow rows[] = {
        {0.0f, "<w:zoom w:percent=\"100\" />"},
        {900.0f, "<w:zoom w:percent=\"100\" />"},
        {900.5f, "<w:zoom w:val=\"fullPage\" w:percent=\"100\" />"},
        {1683.0f, "<w:zoom w:val=\"fullPage\" w:percent=\"100\" />"},
        {std::nanf(""), "<w:zoom w:percent=\"100\" />"},
    };
    for (const auto& row : rows) {
        CSharedDocument::Instance().maxPageHeight = row.height;
        CSettingsFileCreator writer;
        // The search includes the newline and the four-space indent, so the element must stand
        // alone on its own line at that depth.
        EXPECT_NE(Write(writer).find(std::string("\n    ") + row.zoom + "\n"), std::string::npos) << row.height;
    }
}

// BuildContent fills an in-memory TiXmlDocument, so this test needs no file and no fixture.
TEST(Styles, LatentListAndStyleOrder) {
    EXPECT_EQ(LatentStyles().size(), 137u);
    EXPECT_EQ(LatentStyles().back().name, "TOC Heading");
    TiXmlDocument doc;
    CStylesFileCreator().BuildContent(doc);
    std::string xml = PrintDocument(doc);
    // Style ids in document order; there are five styles, and four of them carry w:default="1".
    EXPECT_EQ(Matches(xml, "<w:style [^>]*w:styleId=\"([A-Za-z]+)\""),
              (std::vector<std::string>{"Normal", "DefaultParagraphFont", "TableNormal", "NoList",
                                        "HyperlinkDefault"}));
    EXPECT_EQ(Matches(xml, "<w:style [^>]*(w:default=\"1\")").size(), 4u);
}

}  // namespace
