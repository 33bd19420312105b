// dokumo-convert's command line, summary and worker protocol.
#include <gtest/gtest.h>

#include "DriverTestSupport.h"
#include "cli/CliOptions.h"
#include "cli/ConsoleView.h"
#include "cli/FileResult.h"

namespace {

TEST(CliOptionsTest, ParsesEveryOption) {
    PrepareDriverTests();
    TCliOptions o;
    ASSERT_EQ(ParseCliOptions({"--to", "txt", "--out=/tmp/x", "--pages", "1,3-4", "--password", "pw", "--redo",
                               "--jobs", "3", "--quiet", "--ocr", "ON", "--ocr-lang=chi_sim+eng", "a.pdf", "--",
                               "--odd.pdf"},
                              o),
              QString());
    EXPECT_EQ(o.Format, ffTxt);
    EXPECT_EQ(o.OutDir, "/tmp/x");
    EXPECT_EQ(o.Pages, "1,3-4");
    EXPECT_TRUE(o.HasPassword);
    EXPECT_EQ(o.Password, "pw");
    EXPECT_TRUE(o.Redo);
    EXPECT_EQ(o.Jobs, 3);
    EXPECT_TRUE(o.Quiet);
    EXPECT_EQ(o.Recognition.Mode, kRecognitionOn);
    EXPECT_EQ(o.Recognition.Languages, "chi_sim+eng");
    EXPECT_EQ(o.Inputs, QStringList({"a.pdf", "--odd.pdf"}));
}

TEST(CliOptionsTest, RejectsBadUse) {
    PrepareDriverTests();
    struct {
        QStringList args;
        const char* message;
    } const cases[] = {
        {{}, "no PDF file or folder given"},
        {{"--to", "doc", "a.pdf"}, "unknown format \"doc\""},
        {{"--to"}, "--to needs a format"},
        {{"--jobs", "0", "a.pdf"}, "--jobs needs a number from 1 to 64"},
        {{"--jobs", "x", "a.pdf"}, "--jobs needs a number"},
        {{"--pages", "3-1", "a.pdf"}, "The page selection is not valid."},
        {{"--pages", "1,", "a.pdf"}, "The page selection is not valid."},
        {{"--frobnicate", "a.pdf"}, "unknown option --frobnicate"},
        {{"--ocr", "maybe", "a.pdf"}, "--ocr needs auto, on or off"},
        {{"--ocr-lang", "eng deu", "a.pdf"}, "--ocr-lang needs language models"},
        {{"--ocr-lang", "../tessdata/eng", "a.pdf"}, "--ocr-lang needs language models"},
        {{"--password", "a", "--password-file", "/nonexistent", "a.pdf"}, "either --password or --password-file"},
        {{"--password-file", "/nonexistent/pw", "a.pdf"}, "cannot read the password file"},
    };
    for (const auto& c : cases) {
        TCliOptions o;
        const QString error = ParseCliOptions(c.args, o);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << c.args.join(' ').toStdString() << " -> "
                                                                  << error.toStdString();
    }
}

// Without --ocr-lang: the locale's or the window's language, then English.
TEST(CliOptionsTest, RecognitionLanguagesDefaultToTheInterfaceLanguage) {
    EXPECT_EQ(DefaultRecognitionLanguages("de_DE.UTF-8"), "deu+eng");
    EXPECT_EQ(DefaultRecognitionLanguages("zh_CN"), "chi_sim+eng");
    EXPECT_EQ(DefaultRecognitionLanguages("C"), "eng");
    EXPECT_EQ(DefaultRecognitionLanguages("en_GB"), "eng");
    EXPECT_EQ(InterfaceRecognitionLanguages("ESM"), "spa+eng");
    EXPECT_EQ(InterfaceRecognitionLanguages("ENG"), "eng");
    const TRecognitionChoice kept = RecognitionChoiceFromSettings("off", "fra+eng", "DEU");
    EXPECT_EQ(kept.Mode, kRecognitionOff);
    EXPECT_EQ(kept.Languages, "fra+eng");
    const TRecognitionChoice fallback = RecognitionChoiceFromSettings("sometimes", "a/b", "JPN");
    EXPECT_EQ(fallback.Mode, kRecognitionAuto);
    EXPECT_EQ(fallback.Languages, "jpn+eng");
}

TEST(CliOptionsTest, PasswordsAreMaskedForTheLog) {
    const std::pair<QStringList, QStringList> cases[] = {
        {{"--password", "s3cret", "a.pdf"}, {"--password", "***", "a.pdf"}},
        {{"--password=s3cret", "a.pdf"}, {"--password=***", "a.pdf"}},
        {{"--password=", "a.pdf"}, {"--password=***", "a.pdf"}},
        {{"--password", "-", "a.pdf"}, {"--password", "-", "a.pdf"}},
        {{"--password-file", "pw.txt", "--password"}, {"--password-file", "pw.txt", "--password"}},
        {{"--", "--password=x.pdf"}, {"--", "--password=x.pdf"}},
    };
    for (const auto& [given, logged] : cases) EXPECT_EQ(MaskedArguments(given), logged) << given.join(' ').toStdString();

    // "-" reads the password from standard input; it cannot be given twice.
    TCliOptions o;
    EXPECT_EQ(ParseCliOptions({"--password", "-", "--password-file", "f", "a.pdf"}, o),
              "give either --password or --password-file");
}

TEST(CliOptionsTest, FormatsByName) {
    const struct {
        const char* name;
        TFileFormat format;
    } formats[] = {{"docx", ffWord}, {"XLSX", ffExcel}, {"pptx", ffPPT}, {"html", ffHtml},
                   {"epub", ffEpub}, {"txt", ffTxt},    {"img", ffImage}};
    for (const auto& f : formats) {
        TFileFormat format = ffPdf;
        EXPECT_TRUE(FormatFromName(f.name, format)) << f.name;
        EXPECT_EQ(format, f.format) << f.name;
    }
}

TEST(FileResultTest, SurvivesTheWorkerProtocol) {
    TFileResult r;
    r.Source = "/a\tb/c\\d.pdf";
    r.Pages = 12;
    r.State = TResultState::Skipped;
    r.Seconds = 1.25;
    r.Result = "/out/x.docx";
    r.Note = "line\nbreak";
    r.Scanned = true;
    const QString line = SerializeResult(r);
    EXPECT_FALSE(line.contains(u'\n'));
    TFileResult back;
    ASSERT_TRUE(DeserializeResult(line, back));
    EXPECT_EQ(back.Source, r.Source);
    EXPECT_EQ(back.Pages, 12);
    EXPECT_EQ(back.State, TResultState::Skipped);
    EXPECT_DOUBLE_EQ(back.Seconds, 1.25);
    EXPECT_EQ(back.Result, r.Result);
    EXPECT_EQ(back.Note, r.Note);
    EXPECT_TRUE(back.Scanned);
    EXPECT_FALSE(DeserializeResult("garbage", back));
}

TEST(ConsoleViewTest, SummaryTableAndCounts) {
    TFileResult done{"/in/a.pdf", 3, TResultState::Converted, 1.24, "/out/a.docx", "scanned", true};
    TFileResult quick{"/in/b.pdf", 1, TResultState::Converted, 0.0424, "/out/b.docx", {}, false};
    TFileResult locked{"/in/locked.pdf", -1, TResultState::Skipped, 0, {}, "password", false};
    EXPECT_EQ(TConsoleView::SummaryText({done, quick, locked}),
              "file            pages  status      time  result       note\n"
              "/in/a.pdf           3  converted  1.2 s  /out/a.docx  scanned\n"
              "/in/b.pdf           1  converted  42 ms  /out/b.docx\n"
              "/in/locked.pdf      -  skipped        -  -            password\n"
              "\n"
              "3 file(s): 2 converted, 0 already converted, 1 skipped, 0 failed, 0 stopped\n");
    const std::pair<double, const char*> durations[] = {
        {0, "0 ms"}, {0.0004, "0 ms"}, {0.9994, "999 ms"}, {0.9996, "1.0 s"}, {61.26, "61.3 s"}};
    for (const auto& [seconds, text] : durations) EXPECT_EQ(TConsoleView::DurationText(seconds), text) << seconds;
    EXPECT_EQ(TConsoleView::Bar(50, 10), "[#####.....]");
    EXPECT_EQ(TConsoleView::Bar(130, 4), "[####]");
}

}  // namespace
