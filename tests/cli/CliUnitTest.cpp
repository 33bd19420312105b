// dokumo-convert's command line, summary and worker protocol.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "DriverTestSupport.h"
#include "cli/CliOptions.h"
#include "cli/ConsoleView.h"
#include "cli/FileResult.h"
#include "cli/RunPlan.h"
#include "cli/RunReport.h"
#include "cli/WorkerPool.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// One list sets every option. A value may follow as the next argument or after "=", --ocr accepts
// "ON" in capitals, and --layout flow sets FlowParagraphs. After "--", "--odd.pdf" counts as an
// input. An empty QString means success.
TEST(CliOptionsTest, ParsesEveryOption) {
    PrepareDriverTests();
    TCliOptions o;
    ASSERT_EQ(ParseCliOptions({"--to", "txt", "--out=/tmp/x", "--pages", "1,3-4", "--password", "pw", "--redo",
                               "--jobs", "3", "--quiet", "--ocr", "ON", "--ocr-lang=chi_sim+eng", "--layout", "flow",
                               "a.pdf", "--",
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
    EXPECT_TRUE(o.FlowParagraphs);
    EXPECT_EQ(o.Inputs, QStringList({"a.pdf", "--odd.pdf"}));
}

// Each bad list must give an error containing its message; other text may surround it. --jobs
// allows 1 to 64, and --ocr-lang refuses spaces and path parts.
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
        {{"--layout", "loose", "a.pdf"}, "--layout needs flow or exact"},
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
    // The locale's language prefix picks the model, with English appended unless the language is
    // English; "C" gives plain eng.
    EXPECT_EQ(DefaultRecognitionLanguages("de_DE.UTF-8"), "deu+eng");
    EXPECT_EQ(DefaultRecognitionLanguages("zh_CN"), "chi_sim+eng");
    EXPECT_EQ(DefaultRecognitionLanguages("C"), "eng");
    EXPECT_EQ(DefaultRecognitionLanguages("en_GB"), "eng");
    // Three-letter interface language codes map the same way.
    EXPECT_EQ(InterfaceRecognitionLanguages("ESM"), "spa+eng");
    EXPECT_EQ(InterfaceRecognitionLanguages("ENG"), "eng");
    // Valid settings are kept. An unknown mode falls back to auto, and an invalid list such as
    // "a/b" falls back to the interface language, so JPN gives jpn+eng.
    const TRecognitionChoice kept = RecognitionChoiceFromSettings("off", "fra+eng", "DEU");
    EXPECT_EQ(kept.Mode, kRecognitionOff);
    EXPECT_EQ(kept.Languages, "fra+eng");
    const TRecognitionChoice fallback = RecognitionChoiceFromSettings("sometimes", "a/b", "JPN");
    EXPECT_EQ(fallback.Mode, kRecognitionAuto);
    EXPECT_EQ(fallback.Languages, "jpn+eng");
}

TEST(CliOptionsTest, PasswordsAreMaskedForTheLog) {
    // The value after --password, or after "=", becomes *** even when empty. "-" stays because it
    // names standard input. A --password with nothing after it is unchanged, and nothing after
    // "--" is touched.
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
    // Standard input through "-" counts as a password, so adding --password-file gives this exact
    // error.
    EXPECT_EQ(ParseCliOptions({"--password", "-", "--password-file", "f", "a.pdf"}, o),
              "give either --password or --password-file");
}

// Names ignore case ("XLSX"). format starts as ffPdf so the test can see that it was overwritten.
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

// Tab, backslash and newline in the fields survive the round trip. The serialized form has no
// newline, so each result fits on one line. Text that is not a serialized result is refused.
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
    // Columns are padded to their widest entry. Pages -1 and a missing result show as "-", a line
    // without a note has no trailing spaces, and the count line names every state.
    EXPECT_EQ(TConsoleView::SummaryText({done, quick, locked}),
              "file            pages  status      time  result       note\n"
              "/in/a.pdf           3  converted  1.2 s  /out/a.docx  scanned\n"
              "/in/b.pdf           1  converted  42 ms  /out/b.docx\n"
              "/in/locked.pdf      -  skipped        -  -            password\n"
              "\n"
              "3 file(s): 2 converted, 0 already converted, 1 skipped, 0 failed, 0 stopped\n");
    // Below one second after rounding to milliseconds, durations show in ms; otherwise in seconds
    // with one decimal. 0.9996 rounds to 1000 ms, so it shows as "1.0 s".
    const std::pair<double, const char*> durations[] = {
        {0, "0 ms"}, {0.0004, "0 ms"}, {0.9994, "999 ms"}, {0.9996, "1.0 s"}, {61.26, "61.3 s"}};
    for (const auto& [seconds, text] : durations) EXPECT_EQ(TConsoleView::DurationText(seconds), text) << seconds;
    // 50 fills half of 10 cells; 130 is clamped to a full bar.
    EXPECT_EQ(TConsoleView::Bar(50, 10), "[#####.....]");
    EXPECT_EQ(TConsoleView::Bar(130, 4), "[####]");
}

TEST(ScaleOutTest, ShardValues) {
    // K/N is accepted only with 0 <= K < N.
    const std::tuple<const char*, int, int> good[] = {{"0/1", 0, 1}, {"0/3", 0, 3}, {"2/3", 2, 3}, {"9/10", 9, 10}};
    for (const auto& [text, k, n] : good) {
        int index = -1, count = -1;
        EXPECT_EQ(ParseShard(text, index, count), QString()) << text;
        EXPECT_EQ(index, k);
        EXPECT_EQ(count, n);
    }
    // Refused: K not below N, signs, spaces, hex, missing or extra parts, an N above 1000000, and
    // a K too large for int. On failure both outputs keep their values.
    for (const char* bad : {"3/3", "4/3", "-1/3", "1/0", "0/0", "1/-2", "a/b", "1", "1/2/3", "", "/", " 1/2", "+1/2",
                            "1/2 ", "0x1/2", "0/1000001", "99999999999/3"}) {
        int index = 0, count = 1;
        EXPECT_TRUE(ParseShard(bad, index, count).startsWith("--shard needs K/N")) << bad;
        EXPECT_EQ(index, 0);
        EXPECT_EQ(count, 1);
    }
    TCliOptions o;
    // A non-K/N value after --shard fails. With nothing after it, the message ends with an
    // example.
    EXPECT_TRUE(ParseCliOptions({"--shard", "a.pdf"}, o).startsWith("--shard needs K/N"));
    EXPECT_EQ(ParseCliOptions({"--shard"}, o), "--shard needs K/N (e.g. 0/4)");

    // The shards of any list take every position exactly once.
    for (int count : {0, 1, 2, 7, 30}) {
        for (int shards : {1, 3, 8}) {
            std::vector<int> seen(static_cast<size_t>(count), 0);
            for (int k = 0; k < shards; ++k)
                for (int position : ShardPositions(count, k, shards)) {
                    EXPECT_EQ(position % shards, k);
                    ++seen[static_cast<size_t>(position)];
                }
            for (int times : seen) EXPECT_EQ(times, 1) << count << " files, " << shards << " shards";
        }
    }
}

TEST(ScaleOutTest, InputListLines) {
    // CRLF and LF both end a line, blank and whitespace-only lines are skipped, a last line
    // without an end is kept, and spaces inside paths stay. New paths are appended after the
    // entries already in the list.
    QByteArray text = "/a b.pdf\r\n\n  \t\n/c.pdf\n\r\n/last-without-end.pdf";
    QBuffer buffer(&text);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    QStringList paths{"given.pdf"};
    ReadInputList(buffer, paths);
    EXPECT_EQ(paths, QStringList({"given.pdf", "/a b.pdf", "/c.pdf", "/last-without-end.pdf"}));
}

TEST(ScaleOutTest, ReportLineIsOneJsonObject) {
    // One JSON object with a fixed key order and exactly one trailing newline. Quotes and the tab
    // are escaped, and seconds are rounded to three decimals: 1.23456 gives 1.235.
    const TFileResult converted{"/in/\"odd\"\tname.pdf", 3, TResultState::Converted, 1.23456, "/out/x.docx", "scanned", true};
    const QByteArray line = ReportLine(converted, "1.0.0.1");
    EXPECT_TRUE(line.endsWith('\n'));
    EXPECT_EQ(line.count('\n'), 1);
    EXPECT_EQ(line, "{\"source\":\"/in/\\\"odd\\\"\\tname.pdf\",\"target\":\"/out/x.docx\",\"pages\":3,"
                    "\"status\":\"converted\",\"note\":\"scanned\",\"seconds\":1.235,\"engine_version\":\"1.0.0.1\"}\n");
    // A missing target and pages -1 become JSON null, and the note's newline is escaped, so it
    // parses back intact.
    const TFileResult failed{"/in/gone.pdf", -1, TResultState::Failed, 0, {}, "line\nbreak", false};
    const QJsonObject object = QJsonDocument::fromJson(ReportLine(failed, "1.0.0.1")).object();
    EXPECT_TRUE(object.value("target").isNull());
    EXPECT_TRUE(object.value("pages").isNull());
    EXPECT_EQ(object.value("status"), "failed");
    EXPECT_EQ(object.value("note"), "line\nbreak");
}

TEST(ScaleOutTest, BiggestFilesAreHandedOutFirst) {
    // Indices are sorted by size, largest first. The two sizes of 10, at 0 and 2, keep their input
    // order, and size 0 comes last.
    EXPECT_EQ(LongestFirstOrder({10, 300, 10, 5000, 0}), (std::vector<size_t>{3, 1, 0, 2, 4}));
    EXPECT_TRUE(LongestFirstOrder({}).empty());
}

}  // namespace
