/*
 * Checks a few engine helpers on hand-built input: cleaning PDF font names into a family and bold
 * and italic flags, converting between UTF-8 and UTF-16 with replacement of bad sequences, and two
 * output paths fed with formatted page trees. The txt test builds small page trees through a
 * lambda. It drives one producer object through Open, PutPage and Close, then through a second run
 * that is stopped by a parameter before Release. The markup test builds a block of paragraph
 * lines, each with a line-end mark, and flattens the paragraph markup it gets back into plain text
 * with "|" for breaks.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "adapters/PageMarkup.h"
#include "adapters/TxtProducer.h"
#include "com/Text.h"
#include "layout/FontName.h"
#include "layout/PageBuilder.h"

namespace engine {
namespace {

// One expected result: the font name as a PDF gives it, and the family, bold and italic flags
// CleanFontName must report for it.
struct FontCase {
    const char* pdfName;
    const char* family;
    bool bold, italic;
};

TEST(FontName, CleansPdfNames) {
    // The cases cover an uppercase six-letter prefix before "+" that is dropped, style suffixes
    // after "-" or ",", PS and MT endings, names kept whole, and a lowercase prefix that is kept.
    const FontCase cases[] = {
        {"ABCDEF+Arial-BoldMT", "Arial", true, false},
        {"ArialMT", "Arial", false, false},
        {"TimesNewRomanPS-BoldItalicMT", "Times New Roman", true, true},
        {"TimesNewRomanPSMT", "Times New Roman", false, false},
        {"QWERTY+Calibri,Italic", "Calibri", false, true},
        {"CourierNewPSMT", "Courier New", false, false},
        {"Helvetica-Oblique", "Helvetica", false, true},
        {"CMR10", "CMR10", false, false},
        {"abcdef+Lower", "abcdef+Lower", false, false},  // not a subset prefix
        {"Georgia-Regular", "Georgia", false, false},
    };
    for (const FontCase& c : cases) {
        TFontFace f = CleanFontName(c.pdfName);
        // Streaming the PDF name into each expectation shows which case failed, since the loop
        // keeps going after a failure.
        EXPECT_EQ(f.family, c.family) << c.pdfName;
        EXPECT_EQ(f.bold, c.bold) << c.pdfName;
        EXPECT_EQ(f.italic, c.italic) << c.pdfName;
    }
}

TEST(Text, Utf8Utf16RoundTripAndReplacement) {
    // The four characters take one, two, three and four UTF-8 bytes, the last a surrogate pair in
    // UTF-16, so the round trip covers every encoded length.
    std::u16string s = u"a\u00e9\u4e2d\U0001F600";
    EXPECT_EQ(ToUtf16(ToUtf8(s)), s);
    EXPECT_EQ(ToUtf16("\xff" "a"), u"\ufffda");          // invalid lead byte
    // Two leftover bytes of a three-byte sequence give two replacement characters, one per byte,
    // not one for the whole sequence.
    EXPECT_EQ(ToUtf16("\xe4\xb8"), u"\ufffd\ufffd");      // truncated sequence
    EXPECT_EQ(ToUtf8(std::u16string(1, char16_t(0xD800))), "\xef\xbf\xbd");  // lone surrogate
}

// The txt producer: UTF-8 text of each page, form feed between pages, file
// present only after Close, nothing kept after a stop (105).
TEST(TxtProducer, WritesPagesAndRenamesAtClose) {
    namespace fs = std::filesystem;
    // Naming the folder by process id keeps concurrent runs of the test binary from sharing files.
    fs::path dir = fs::temp_directory_path() / ("engine-txt-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::u16string target = ToUtf16((dir / "out.txt").string());

    // Builds page, block, paragraph and text run, the smallest tree from which the producer takes
    // a page's text.
    auto makePage = [](const char16_t* text) {
        nsVHPDF::TSmartPtr<nsVHPDF::TFmtPage> page = EmptyPage(100, 100);
        auto* para = new nsVHPDF::TFmtElemNode;
        para->elementType = nsVHPDF::kElemParagraph;
        auto* piece = new nsVHPDF::TFmtText;
        piece->text = text;
        para->children.emplace_back(piece);
        auto* block = new nsVHPDF::TFmtElemNode;
        block->elementType = nsVHPDF::kElemBlock;
        block->children.emplace_back(para);
        page->children.emplace_back(block);
        return page;
    };

    CFileItr* producer = CreateTxtProducer();
    // Before Open, a page is refused with kErrState, and a second Open on an open producer is
    // refused the same way.
    EXPECT_EQ(producer->PutPage(1, makePage(u"x").get(), nullptr), kErrState);
    ASSERT_EQ(producer->Open(&target, 2), 0);
    EXPECT_EQ(producer->Open(&target, 2), kErrState);
    // PutPage returns 1 for each page it takes.
    EXPECT_EQ(producer->PutPage(1, makePage(u"caf\u00e9").get(), nullptr), 1);
    EXPECT_EQ(producer->PutPage(2, makePage(u"two").get(), nullptr), 1);
    // Until Close the target name does not exist, so a reader never sees half a file.
    EXPECT_FALSE(fs::exists(dir / "out.txt"));
    producer->Close();
    std::ifstream in(dir / "out.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Each paragraph ends in a newline, a form feed comes before every page but the first, and the
    // accented letter comes out as its UTF-8 bytes.
    EXPECT_EQ(text.str(), "caf\xc3\xa9\n\ftwo\n");

    // A stopped run leaves no target behind.
    std::u16string second = ToUtf16((dir / "stopped.txt").string());
    ASSERT_EQ(producer->Open(&second, 2), 0);
    EXPECT_EQ(producer->PutPage(1, makePage(u"x").get(), nullptr), 1);
    // Setting kParamAdapterFlag to 0 stops the run; Release without Close must then leave no
    // stopped.txt behind.
    EXPECT_EQ(producer->SetParam(kParamAdapterFlag, 0), 0);
    producer->Release();
    EXPECT_FALSE(fs::exists(dir / "stopped.txt"));
    fs::remove_all(dir);
}

// Page markup of a block's lines: lines that wrap inside a paragraph reflow
// (joined by a blank), a word broken by a line-end hyphen reads whole with a
// soft hyphen, also where the lines were not taken for one paragraph; a
// paragraph's end stays a break, as do hyphens that break no word.
TEST(PageMarkup, WrappedLinesReflowAndBrokenWordsJoin) {
    using namespace nsVHPDF;
    // A line's text with the line-end mark layout would give it: wraps, wraps at a hyphen, or ends
    // the paragraph.
    struct TLine {
        const char16_t* text;
        uint8_t end;
    };
    struct TCase {
        std::vector<TLine> lines;
        const char* text;  // the paragraph's text, "|" for a line break
    };
    // The third case ends "Inte- " with a blank and marks both lines as paragraph ends, yet the
    // word joins. "Smith-" before a capital and "3-" before a digit keep their hyphen and break,
    // and a hyphen on the last line has nothing to join.
    const std::vector<TCase> cases = {
        {{{u"The exam-", kLineHyphenWraps}, {u"ple reads", kLineWraps}, {u"whole.", kLineEndsParagraph}},
         "The exam\u00adple reads\nwhole."},
        {{{u"Title", kLineEndsParagraph}, {u"Body text", kLineEndsParagraph}}, "Title|Body text"},
        {{{u"odio. Inte- ", kLineEndsParagraph}, {u"ger vitae", kLineEndsParagraph}}, "odio. Inte\u00adger vitae"},
        {{{u"Smith-", kLineEndsParagraph}, {u"Jones", kLineEndsParagraph}}, "Smith-|Jones"},
        {{{u"pages 3-", kLineEndsParagraph}, {u"5 only", kLineEndsParagraph}}, "pages 3-|5 only"},
        {{{u"last line-", kLineHyphenWraps}}, "last line-"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        TSmartPtr<TFmtPage> page = EmptyPage(200, 200);
        auto* block = new TFmtElemNode;
        block->elementType = kElemBlock;
        for (const TLine& l : c.lines) {
            auto* line = new TFmtElemNode;
            line->elementType = kElemParagraph;
            line->lineEnd = l.end;
            auto* run = new TFmtText;
            run->text = l.text;
            line->children.emplace_back(run);
            block->children.emplace_back(line);
        }
        page->children.emplace_back(block);
        std::string markup;
        // Default options and an empty picture saver; the call fills markup and returns true when
        // it succeeds.
        ASSERT_TRUE(WritePageMarkup(1, *page, TMarkupOptions{}, TPictureSaver{}, markup));
        const std::regex paragraph("<p>(.*)</p>");
        std::smatch m;
        // The ECMAScript "." does not match a newline, so newlines before tags become \x01 and the
        // whole paragraph can be matched in one search.
        const std::string flat = std::regex_replace(markup, std::regex("\n<"), "\x01<");
        ASSERT_TRUE(std::regex_search(flat, m, paragraph)) << markup;
        // A <br/> at a line end becomes "|", the remaining marks turn back into newlines, and
        // every tag is stripped, leaving only text and breaks to compare.
        std::string text = std::regex_replace(m[1].str(), std::regex("<br/>\x01"), "|");
        text = std::regex_replace(text, std::regex("\x01"), "\n");
        text = std::regex_replace(text, std::regex("<[^>]*>"), "");
        EXPECT_EQ(text, c.text) << markup;
    }
}

}  // namespace
}  // namespace engine
