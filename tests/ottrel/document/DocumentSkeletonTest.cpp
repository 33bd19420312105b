// word/document.xml of whole documents written through the adapter.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "frame/adapter/DocumentAdapter.h"
#include "frame/xml/TinyXml.h"

using namespace nsDOCX;
namespace fs = std::filesystem;

namespace {

// ReadCommand collects the command's standard output in 4096-byte chunks. The exit status is
// ignored, and a failed popen gives an empty string.
std::string ReadCommand(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// contentBox is inset 72 on each side; the width and height lose 144 because both edges are inset.
nsVHPDF::TSmartPtr<nsVHPDF::TFmtPage> EmptyPage(float width, float height) {
    nsVHPDF::TSmartPtr<nsVHPDF::TFmtPage> page(new nsVHPDF::TFmtPage);
    page->geometry.pageBox = {0, 0, width, height};
    page->geometry.contentBox = {72, 72, width - 144, height - 144};
    return page;
}

// Writes the pages through a fresh adapter; returns word/document.xml.
std::string WriteDocument(const fs::path& docx, std::vector<nsVHPDF::TSmartPtr<nsVHPDF::TFmtPage>> pages) {
    CFileItr* adapter = new CDocxDocumentAdapter;
    std::u16string path = docx.u16string();
    EXPECT_EQ(adapter->Open(&path, 2), 1);
    for (size_t i = 0; i < pages.size(); ++i) {
        // For two pages the numbers are 1 then -1, and for a single page just -1.
        int32_t number = i + 1 == pages.size() ? -1 : static_cast<int32_t>(i + 1);
        adapter->PutPage(number, pages[i].get(), nullptr);
    }
    adapter->Release();
    return ReadCommand("unzip -p '" + docx.string() + "' word/document.xml");
}

class DocumentSkeletonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory name includes the process id, so concurrent test processes write to
        // separate directories.
        dir = fs::temp_directory_path() / ("ottrel_doc_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// Each page opens with a bookmark whose id and name are its page number. Every page but the last
// ends in a paragraph carrying its section, and the last page's section is the body's final
// sectPr.
TEST_F(DocumentSkeletonTest, TwoPagesTwoSections) {
    std::string xml = WriteDocument(dir / "two.docx", {EmptyPage(612, 792), EmptyPage(842, 595)});
    TiXmlDocument doc;
    doc.Parse(xml.c_str());
    ASSERT_FALSE(doc.Error()) << doc.ErrorDesc() << "\n" << xml;

    const TiXmlElement* body = doc.RootElement()->FirstChildElement("w:body");
    ASSERT_NE(body, nullptr);
    std::vector<std::string> names;
    for (const TiXmlElement* e = body->FirstChildElement(); e; e = e->NextSiblingElement()) names.push_back(e->Value());
    const std::vector<std::string> expected = {"w:bookmarkStart", "w:bookmarkEnd", "w:p",
                                               "w:bookmarkStart", "w:bookmarkEnd", "w:sectPr"};
    EXPECT_EQ(names, expected);

    // The fourth body element is page 2's bookmarkStart.
    const TiXmlElement* start2 = body->FirstChildElement()->NextSiblingElement()->NextSiblingElement()->NextSiblingElement();
    EXPECT_STREQ(start2->Attribute("w:id"), "2");
    EXPECT_STREQ(start2->Attribute("w:name"), "2");

    // Page 1's break paragraph carries page 1's size (+0.05 pt, odd page),
    // the final section page 2's exact size.
    const TiXmlElement* pgSz1 = body->FirstChildElement("w:p")->FirstChildElement("w:pPr")
                                    ->FirstChildElement("w:sectPr")->FirstChildElement("w:pgSz");
    // 612 pt × 20 = 12240 twips; page 1 is odd, so its height is 792.05 × 20 = 15841.
    EXPECT_STREQ(pgSz1->Attribute("w:w"), "12240");
    EXPECT_STREQ(pgSz1->Attribute("w:h"), "15841");
    const TiXmlElement* final = body->FirstChildElement("w:sectPr");
    EXPECT_EQ(final->FirstChildElement("w:type"), nullptr);  // the last page starts a page of its own
    // The final section is page 2, which is even, so its size is exact: 842 × 20 = 16840 and 595 ×
    // 20 = 11900.
    EXPECT_STREQ(final->FirstChildElement("w:pgSz")->Attribute("w:w"), "16840");
    EXPECT_STREQ(final->FirstChildElement("w:pgSz")->Attribute("w:h"), "11900");
    EXPECT_EQ(final->FirstChildElement("w:docGrid"), nullptr);  // no grid to snap the last page's lines to

    // Streamed file ends with the closing lines exactly once.
    const std::string closing = "    </w:body>\n</w:document>\n";
    ASSERT_GE(xml.size(), closing.size());
    EXPECT_EQ(xml.substr(xml.size() - closing.size()), closing);
    // "</w:document>\n" is 14 characters, so its first occurrence being at the end means the
    // closing tag is written only once.
    EXPECT_EQ(xml.find("</w:document>"), xml.size() - 14);
}

// The part begins with the declaration and the namespace list in a fixed order. The body's first
// elements are page 1's bookmark pair, with id and name "1".
TEST_F(DocumentSkeletonTest, DocumentElementAndNamespaces) {
    std::string xml = WriteDocument(dir / "one.docx", {EmptyPage(612, 792)});
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<w:document "
                        "xmlns:ve=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
                        "xmlns:o=\"urn:schemas-microsoft-com:office:office\" ",
                        0),
              0u)
        << xml.substr(0, 300);
    EXPECT_NE(xml.find("xmlns:wne=\"http://schemas.microsoft.com/office/word/2006/wordml\">\n    <w:body>\n"
                       "        <w:bookmarkStart w:id=\"1\" w:name=\"1\" />\n"
                       "        <w:bookmarkEnd w:id=\"1\" />\n"),
              std::string::npos)
        << xml;
    // A single page is the last one: no page-end paragraph, only the final section.
    EXPECT_EQ(xml.find("<w:p "), std::string::npos);
}

// 25 pages give 24 page-end paragraphs, because the last page's section is the final sectPr
// instead of a paragraph.
TEST_F(DocumentSkeletonTest, ManyPagesStayWellFormed) {
    std::vector<nsVHPDF::TSmartPtr<nsVHPDF::TFmtPage>> pages;
    for (int i = 0; i < 25; ++i) pages.push_back(EmptyPage(300 + 40 * i, 400));
    std::string xml = WriteDocument(dir / "many.docx", pages);
    TiXmlDocument doc;
    doc.Parse(xml.c_str());
    ASSERT_FALSE(doc.Error()) << doc.ErrorDesc();
    int sections = 0;
    for (const TiXmlElement* p = doc.RootElement()->FirstChildElement("w:body")->FirstChildElement("w:p"); p;
         p = p->NextSiblingElement("w:p"))
        ++sections;
    EXPECT_EQ(sections, 24);
}

}  // namespace
