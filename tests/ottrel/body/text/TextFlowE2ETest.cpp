// Two pages of text written through the plug-in as the engine loads it,
// converted to PDF by LibreOffice: every word of the page models must come
// back on its page, in order along its line, near where the model put it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "fonts/FontMetrics.h"
#include "pagemodel/FmtData.h"
#include "support/PageModelBuilder.h"
#include "support/Readers.h"
#include "support/TextReaders.h"

namespace fs = std::filesystem;
using namespace ottrel_test;
using nsVHPDF::TFmtDataPtr;
using nsVHPDF::TSmartPtr;

namespace {

// Measured on this platform (LibreOffice 7.4, fonts of the setup script),
// 73 words: median 1.35 pt, worst 1.83 pt, when the document's last section
// carries no line grid. A last section with the "lines" grid makes
// LibreOffice snap the exact line heights of the last page (drift up to 34
// pt there); this test then fails on page 2.
constexpr double kTolerance = 3.0;

// Ascent plus descent of the Liberation faces, in em: a piece box this high
// is the line LibreOffice lays the text in.
constexpr float kLineEm = 1.15f;

struct ExpectedWord {
    int page;
    std::string text;
    double left, top;
    bool placed;  // false: only found in order (rotated text is laid flat)
};

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

class Pages {
public:
    // A piece whose words are expected where the model puts them.
    TSmartPtr<nsVHPDF::TFmtText> Piece(int page, const std::u16string& text, float x, float y,
                                       const nsVHPDF::TFmtTextAttrPtr& attr, bool placed = true) {
        auto piece = MeasuredText(text, x, y, attr);
        piece->box.height = attr->size * kLineEm;
        const bool bold = attr->style & 1, italic = attr->style & 2;
        size_t start = 0;
        while (start < text.size()) {
            while (start < text.size() && text[start] == u' ') ++start;
            if (start >= text.size()) break;
            size_t end = text.find(u' ', start);
            if (end == std::u16string::npos) end = text.size();
            const float before = nsDOCX::MeasureTextWidth(attr->fontName, attr->size, bold, italic,
                                                          text.substr(0, start));
            words.push_back({page, Narrow(text.substr(start, end - start)), x + before, y, placed});
            start = end;
        }
        return piece;
    }
    std::vector<ExpectedWord> words;
};

// A page laid out as the engine does: the page is a column, its paragraphs
// sit in blocks (a column group stands between them).
TSmartPtr<nsVHPDF::TFmtPage> ColumnPage(std::vector<TFmtDataPtr> children) {
    std::vector<TFmtDataPtr> blocks, run;
    for (TFmtDataPtr& child : children) {
        const auto* e = static_cast<const nsVHPDF::TFmtElemNode*>(child.get());
        if (e->elementType == nsVHPDF::kElemParagraph) {
            run.push_back(child);
            continue;
        }
        if (!run.empty()) blocks.push_back(Element(nsVHPDF::kElemBlock, std::move(run)));
        run.clear();
        blocks.push_back(child);
    }
    if (!run.empty()) blocks.push_back(Element(nsVHPDF::kElemBlock, std::move(run)));
    auto page = Page(612, 792, 72, std::move(blocks));
    page->elementType = nsVHPDF::kElemColumn;
    return page;
}

std::vector<TSmartPtr<nsVHPDF::TFmtPage>> BuildDocument(Pages& m) {
    auto body = Attr(u"Arial", 11);
    auto serif = Attr(u"Times New Roman", 14);
    auto heading = Attr(u"Times New Roman", 18);

    // Page 1: prose in two fonts and sizes, then a two-column group and a
    // line after it.
    std::vector<TFmtDataPtr> one;
    one.push_back(Paragraph({m.Piece(1, u"Quarterly report", 72, 72, heading)}));
    float y = 110;
    for (const std::u16string line : {u"The quick brown fox jumps over the lazy dog near the river bank,",
                                      u"while a second line of prose follows in the same paragraph style."}) {
        one.push_back(Paragraph({m.Piece(1, line, 72, y, body)}));
        y += 14;
    }
    y += 16;
    one.push_back(Paragraph({m.Piece(1, u"Serif text at fourteen points keeps its place.", 72, y, serif)}));
    std::vector<TFmtDataPtr> leftParagraphs, rightParagraphs;
    const char16_t* left[] = {u"Left column first", u"left column second", u"left column third"};
    const char16_t* right[] = {u"Right column first", u"right column second", u"right column third"};
    const float groupTop = 220;
    for (int i = 0; i < 3; ++i)
        leftParagraphs.push_back(Paragraph({m.Piece(1, left[i], 72, groupTop + 14.0f * i, body)}));
    for (int i = 0; i < 3; ++i)
        rightParagraphs.push_back(Paragraph({m.Piece(1, right[i], 320, groupTop + 14.0f * i, body)}));
    auto leftColumn = Element(nsVHPDF::kElemColumn, {Element(nsVHPDF::kElemBlock, leftParagraphs)},
                              Box(72, groupTop, 220, 42));
    auto rightColumn = Element(nsVHPDF::kElemColumn, {Element(nsVHPDF::kElemBlock, rightParagraphs)},
                               Box(320, groupTop, 220, 42));
    one.push_back(Element(nsVHPDF::kElemColumnGroup, {leftColumn, rightColumn}, Box(72, groupTop, 468, 42)));
    one.push_back(Paragraph({m.Piece(1, u"After the columns the text is single again.", 72, 320, body)}));

    // Page 2: a wide gap, a dot leader, a web link, a rotated run.
    std::vector<TFmtDataPtr> two;
    two.push_back(Paragraph({m.Piece(2, u"Details", 72, 72, heading)}));
    y = 120;
    two.push_back(Paragraph({m.Piece(2, u"Name", 72, y, body), m.Piece(2, u"Value", 300, y, body)}));
    y += 30;
    auto chapter = m.Piece(2, u"Chapter one", 72, y, body);
    auto dots = Text(u". . . . . . . . . . . . . . . .", Box(chapter->box.right() + 6, y, 300, 11 * kLineEm), body);
    two.push_back(Paragraph({chapter, dots, m.Piece(2, u"7", 520, y, body)}));
    y += 30;
    two.push_back(Paragraph({m.Piece(2, u"Read", 72, y, body),
                             Linked(m.Piece(2, u"the documentation", 100, y, body), nsVHPDF::kLinkWeb,
                                    u"https://example.com/docs"),
                             m.Piece(2, u"online.", 196, y, body)}));
    y += 40;
    auto rotated = m.Piece(2, u"Sideways", 72, y, body, false);
    rotated->box.m[0][0] = 0, rotated->box.m[0][1] = 1, rotated->box.m[1][0] = -1, rotated->box.m[1][1] = 0;
    two.push_back(Paragraph({rotated}));
    two.push_back(Paragraph({m.Piece(2, u"Closing line.", 72, y + 40, body)}));
    two.push_back(Paragraph({Linked(m.Piece(2, u"Back to the first page", 72, y + 70, body), nsVHPDF::kLinkBookmark,
                                    u"1")}));
    return {ColumnPage(one), ColumnPage(two)};
}

TEST(TextFlowE2E, WordsComeBackWhereTheModelPutThem) {
    const fs::path dir = fs::temp_directory_path() / ("ottrel_e2e_text_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path docx = dir / "text.docx";

    Pages model;
    auto pages = BuildDocument(model);

    PluginLoader plugin;
    ASSERT_TRUE(plugin.Loaded());
    CFileItr* adapter = plugin.NewAdapter();
    ASSERT_NE(adapter, nullptr);
    std::u16string path = docx.u16string();
    ASSERT_GE(adapter->Open(&path, 2), 0);
    struct {
        int32_t first, count;
    } count{0, static_cast<int32_t>(pages.size())};
    ASSERT_EQ(adapter->SetParam(110, reinterpret_cast<intptr_t>(&count)), 0);
    int number = 1;
    for (auto& page : pages) EXPECT_EQ(adapter->PutPage(number++, page.get(), nullptr), 1);
    adapter->Close();
    adapter->Release();

    // python-docx opens it and reads the link's target.
    std::string error;
    // (The bookmark link registers an unused local-file relationship too.)
    const std::vector<std::string> targets = DocxHyperlinkTargets(docx, &error);
    ASSERT_EQ(targets.size(), 2u) << error;
    EXPECT_EQ(targets[0], "https://example.com/docs");

    // The bookmark link points at the first page's bookmark.
    const CommandResult xml = ottrel_test::Run("unzip -p " + Quote(docx.string()) + " word/document.xml");
    EXPECT_NE(xml.output.find("<w:bookmarkStart w:id=\"1\" w:name=\"1\" />"), std::string::npos);
    EXPECT_NE(xml.output.find("<w:hyperlink w:anchor=\"1\" w:history=\"1\">"), std::string::npos);

    const fs::path pdf = ConvertToPdf(docx, dir / "pdf");
    ASSERT_FALSE(pdf.empty());
    const std::vector<PdfWord> found = PdfWords(pdf);
    ASSERT_FALSE(found.empty());

    // Every expected word on its page: the nearest unused PDF word of that
    // text. Order: the words of one model line come out left to right.
    std::vector<double> errors;
    std::ostringstream report;
    std::vector<bool> used(found.size(), false);
    const PdfWord* previous = nullptr;
    const ExpectedWord* previousExpected = nullptr;
    for (const ExpectedWord& w : model.words) {
        const PdfWord* best = nullptr;
        double bestDistance = 1e9;
        size_t bestIndex = 0;
        for (size_t i = 0; i < found.size(); ++i) {
            if (used[i] || found[i].page != w.page || found[i].text != w.text) continue;
            const double d = std::hypot(found[i].xMin - w.left, found[i].yMin - w.top);
            if (d < bestDistance) {
                best = &found[i], bestDistance = d, bestIndex = i;
            }
        }
        ASSERT_NE(best, nullptr) << "word not found: \"" << w.text << "\" on page " << w.page;
        used[bestIndex] = true;
        if (previous && previousExpected->page == w.page && previousExpected->top == w.top) {
            EXPECT_LT(previous->xMin, best->xMin)
                << "order of \"" << previousExpected->text << "\" and \"" << w.text << "\"";
        }
        previous = best, previousExpected = &w;
        if (!w.placed) continue;
        const double dx = best->xMin - w.left, dy = best->yMin - w.top;
        errors.push_back(std::max(std::fabs(dx), std::fabs(dy)));
        report << w.page << " " << w.text << " dx " << dx << " dy " << dy << "\n";
        EXPECT_LE(std::fabs(dx), kTolerance) << w.text << " on page " << w.page;
        EXPECT_LE(std::fabs(dy), kTolerance) << w.text << " on page " << w.page;
    }
    std::sort(errors.begin(), errors.end());
    ASSERT_FALSE(errors.empty());
    const double median = errors[errors.size() / 2], worst = errors.back();
    RecordProperty("median_error_pt", std::to_string(median));
    RecordProperty("worst_error_pt", std::to_string(worst));
    std::printf("position error over %zu words: median %.2f pt, worst %.2f pt\n", errors.size(), median, worst);
    if (::testing::Test::HasFailure() || std::getenv("OTTREL_E2E_REPORT")) std::printf("%s", report.str().c_str());
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

}  // namespace
