// The driver with the real engine, corpus PDFs and a recording window.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <future>

#include "DriverTestSupport.h"
#include "RecordingSink.h"
#include "convert/FormatConverters.h"
#include "convert/PageRange.h"
#include "convert/TargetPath.h"
#include "shell/RunLog.h"

namespace {

// The one, three and twenty page counts in these names are what the progress and stop tests below
// depend on.
const char* const kOnePage = "links-libreoffice-writer.pdf";
const char* const kThreePages = "mixed-page-sizes-letter-landscape-envelope.pdf";
const char* const kTwentyPages = "small-pages-graph-diagrams.pdf";
const char* const kLocked = "encrypted-user-password-libreoffice.pdf";
// The password that opens kLocked.
const char* const kLockedPassword = "openpassword";

// A status message is anything that is neither a message box nor a progress notice.
bool IsStatus(const TRecordedMessage& m) {
    return m.kind != TRecordedMessage::Box && m.message != WM_FILE_PROGRESS;
}

// Every message but progress, as "name(w,l)".
std::vector<std::string> StatusTrace(const std::vector<TRecordedMessage>& all) {
    std::vector<std::string> trace;
    for (const auto& m : all) {
        if (!IsStatus(m)) continue;
        // Any other message id shows as "?", so an unexpected message makes a trace comparison
        // fail visibly.
        const char* name = m.message == WM_FILE_DONE        ? "done"
                           : m.message == WM_CONVERT_BUTTONS ? "buttons"
                           : m.message == WM_FILE_SKIPPED    ? "skipped"
                           : m.message == WM_FILE_ERROR      ? "error"
                                                             : "?";
        // For example, WM_FILE_DONE with wParam 1 and lParam 1 becomes "done(1,1)".
        trace.push_back(std::string(name) + "(" + std::to_string(m.wParam) + "," + std::to_string(m.lParam) + ")");
    }
    return trace;
}

// Only posted progress messages for that file index, in arrival order. lParam holds the percent.
std::vector<int> ProgressOf(const std::vector<TRecordedMessage>& all, int file) {
    std::vector<int> percents;
    for (const auto& m : all)
        if (m.kind == TRecordedMessage::Posted && m.message == WM_FILE_PROGRESS && m.wParam == file)
            percents.push_back(static_cast<int>(m.lParam));
    return percents;
}

// A done message with kFileDoneLast or kFileDoneStopped ends the run. So does a skipped message
// with lParam 1, which the traces below show for the last file.
bool RunOverMessage(const std::vector<TRecordedMessage>& all) {
    for (const auto& m : all) {
        if (m.message == WM_FILE_DONE && (m.lParam == kFileDoneLast || m.lParam == kFileDoneStopped)) return true;
        if (m.message == WM_FILE_SKIPPED && m.lParam == 1) return true;
    }
    return false;
}

class DriverTest : public ::testing::Test {
protected:
    // PrepareDriverTests runs before each test.
    void SetUp() override { PrepareDriverTests(); }

    // Starts a run over `test` and waits for its end.
    std::vector<TRecordedMessage> Run(TTestJob& test) {
        // The sink is set before Start so the very first message is recorded.
        test.driver->SetWindow(&m_sink);
        // Start's result says whether an engine operation was made; a run
        // whose files all end before their pages has none.
        test.driver->Start();
        EXPECT_TRUE(test.driver->Bound());
        // WaitFor blocks until the predicate holds over the recorded messages. WaitRunOver then
        // gives the driver up to 120000 ms (two minutes) to finish.
        EXPECT_TRUE(m_sink.WaitFor(RunOverMessage));
        EXPECT_TRUE(test.driver->WaitRunOver(120000));
        return m_sink.Messages();
    }

    QString Out() const { return m_out.path(); }

    QTemporaryDir m_out;
    TRecordingSink m_sink;
};

TEST_F(DriverTest, TwoFilesReportProgressButtonsAndDoneInOrder) {
    // A one-page file, then a three-page file.
    TTestJob test = MakeJob(ffWord, {CorpusFile(kOnePage), CorpusFile(kThreePages)}, Out());
    const auto all = Run(test);

    // Each file gives buttons(0,0), buttons(1,0) and then its done. Only the last file's done
    // carries 1 in lParam.
    EXPECT_EQ(StatusTrace(all), (std::vector<std::string>{"buttons(0,0)", "buttons(1,0)", "done(0,0)", "buttons(0,0)",
                                                          "buttons(1,0)", "done(1,1)"}));
    for (int file = 0; file < 2; ++file) {
        const std::vector<int> percents = ProgressOf(all, file);
        ASSERT_FALSE(percents.empty());
        EXPECT_EQ(percents.front(), 0) << "the first page starts at 0";
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << file;
        EXPECT_LE(percents.back(), 100);
        // For Word output the pages cover up to 90 percent, so the last page's percent lies
        // between 90 and 100.
        EXPECT_GE(percents.back(), 90) << "the pages cover 90 percent for Word";
        TFileInfo* info = test.job->Files()->Item(file);
        EXPECT_EQ(info->FileStatus(), fsFinish);
        EXPECT_TRUE(QFileInfo(info->OutFile()).isFile()) << info->OutFile().toStdString();
        EXPECT_GT(info->ConvertTime(), 0.0);
        EXPECT_TRUE(test.driver->Outcome(file).Failure.isEmpty());
    }
    // Page progress stays within the engine's share until the save phase.
    size_t saveStart = 0;
    // saveStart is the first buttons message with wParam 0. Every progress before it comes from
    // the first file's pages and must not pass 90.
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].message == WM_CONVERT_BUTTONS && all[i].wParam == 0) {
            saveStart = i;
            break;
        }
    for (size_t i = 0; i < saveStart; ++i)
        if (all[i].message == WM_FILE_PROGRESS) {
            EXPECT_LE(all[i].lParam, 90);
        }
    // The target is the source's base name with .docx, inside the output folder.
    EXPECT_EQ(test.job->Files()->Item(0)->OutFile(), Out() + "/links-libreoffice-writer.docx");
}

TEST_F(DriverTest, MissingFirstFileIsReportedAfterTheSecondStarts) {
    TTestJob test = MakeJob(ffWord, {Out() + "/missing.pdf", CorpusFile(kOnePage)}, Out());
    const auto all = Run(test);

    int skippedAt = -1, secondStartAt = -1;
    // Finds the skipped notice and the first progress of the second file.
    for (int i = 0; i < static_cast<int>(all.size()); ++i) {
        if (all[i].message == WM_FILE_SKIPPED) {
            // The skip is sent, not posted, with file 0 and lParam 0 because it is not the last
            // file.
            EXPECT_EQ(all[i].kind, TRecordedMessage::Sent);
            EXPECT_EQ(all[i].wParam, 0);
            EXPECT_EQ(all[i].lParam, 0);
            skippedAt = i;
        }
        if (secondStartAt < 0 && all[i].message == WM_FILE_PROGRESS && all[i].wParam == 1) secondStartAt = i;
    }
    ASSERT_GE(skippedAt, 0);
    ASSERT_GE(secondStartAt, 0);
    // The missing first file is reported only after the second file has begun.
    EXPECT_LT(secondStartAt, skippedAt);
    EXPECT_EQ(test.job->Files()->Item(0)->FileStatus(), fsNotExists);
    EXPECT_EQ(test.job->Files()->Item(1)->FileStatus(), fsFinish);
}

TEST_F(DriverTest, MissingLastFileEndsTheRun) {
    TTestJob test = MakeJob(ffWord, {CorpusFile(kOnePage), Out() + "/missing.pdf"}, Out());
    const auto all = Run(test);
    const auto trace = StatusTrace(all);
    ASSERT_FALSE(trace.empty());
    // A missing last file ends the trace with its skip, and lParam 1 marks it as the last.
    EXPECT_EQ(trace.back(), "skipped(1,1)");
    EXPECT_EQ(test.job->Files()->Item(1)->FileStatus(), fsNotExists);
}

TEST_F(DriverTest, LockedFileIsSkippedWithoutItsPasswordAndConvertsWithIt) {
    {
        // Without the password the file needs one, cannot be opened and has no page count (-1).
        TTestJob test = MakeJob(ffWord, {CorpusFile(kLocked)}, Out());
        TFileInfo* file = test.job->Files()->Item(0);
        EXPECT_TRUE(file->UserPass());
        EXPECT_FALSE(file->CanOpen());
        EXPECT_EQ(file->TotalPage(), -1);
        // The target name is read before the run so it can be checked afterwards that nothing was
        // written there.
        const QString target = file->OutFile();
        const auto all = Run(test);
        // Only buttons(1,0) and done(0,1): no progress and no save phase.
        EXPECT_EQ(StatusTrace(all), (std::vector<std::string>{"buttons(1,0)", "done(0,1)"}));
        EXPECT_EQ(file->FileStatus(), fsFinish);
        // OpenResult is -1 here, while unreadable sources give lower values, as the next test
        // checks.
        EXPECT_EQ(test.driver->Outcome(0).OpenResult, -1);
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_TRUE(QDir(Out()).isEmpty());
    }
    {
        // With the password the job knows the page count up front: one page.
        TTestJob test = MakeJob(ffWord, {CorpusFile(kLocked)}, Out(), kLockedPassword);
        TFileInfo* file = test.job->Files()->Item(0);
        EXPECT_TRUE(file->UserPass());
        EXPECT_TRUE(file->PasswdRight());
        EXPECT_EQ(file->TotalPage(), 1);
        Run(test);
        EXPECT_EQ(file->FileStatus(), fsFinish);
        EXPECT_TRUE(QFileInfo(file->OutFile()).isFile());
    }
}

// Two unreadable sources come before a good one.
TEST_F(DriverTest, BadSourcesEndTheirFileAndTheRunGoesOn) {
    TTestJob test = MakeJob(ffWord,
                            {CorpusFile("bad-not-a-pdf-png-renamed.pdf"), CorpusFile("bad-zero-bytes.pdf"),
                             CorpusFile(kOnePage)},
                            Out());
    Run(test);
    for (int i = 0; i < 2; ++i) {
        // Both get an OpenResult below -1 and a failure text, and neither leaves a target.
        EXPECT_LT(test.driver->Outcome(i).OpenResult, -1) << i;
        EXPECT_FALSE(test.driver->Outcome(i).Failure.isEmpty()) << i;
        EXPECT_FALSE(QFileInfo::exists(test.job->Files()->Item(i)->OutFile())) << i;
    }
    EXPECT_TRUE(QFileInfo(test.job->Files()->Item(2)->OutFile()).isFile());
}

// The package assembly loses its working folder once the file is open: the
// file ends failed with the reason, and no result is left.
TEST_F(DriverTest, LostWorkingFolderFailsTheFileAndLeavesNothing) {
    // This sink deletes every subfolder of a folder on the first progress notice of file 0,
    // whichever thread posts it.
    class TFolderRemovingSink : public TRecordingSink {
    public:
        explicit TFolderRemovingSink(QString folder) : m_folder(std::move(folder)) {}
        void Post(uint32_t message, intptr_t wParam, intptr_t lParam) override {
            // The first page is announced after the target was opened.
            if (message == WM_FILE_PROGRESS && wParam == 0 && !m_removed.exchange(true)) {
                QDir dir(m_folder);
                for (const QString& entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                    QDir(dir.filePath(entry)).removeRecursively();
            }
            // Forwards the message so it is still recorded.
            TRecordingSink::Post(message, wParam, lParam);
        }

    private:
        QString m_folder;
        std::atomic<bool> m_removed{false};
    };

    // TMPDIR points into scratch so the package's working folder lands where the sink can remove
    // it.
    QTemporaryDir scratch;
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", scratch.path().toUtf8());
    TTestJob test = MakeJob(ffWord, {CorpusFile(kThreePages), CorpusFile(kOnePage)}, Out());
    TFolderRemovingSink sink(scratch.path());
    test.driver->SetWindow(&sink);
    test.driver->Start();
    EXPECT_TRUE(sink.WaitFor(RunOverMessage));
    EXPECT_TRUE(test.driver->WaitRunOver(120000));
    // TMPDIR is restored, or unset if it was unset, so later tests use the usual temporary folder.
    if (oldTmp.isNull()) qunsetenv("TMPDIR"); else qputenv("TMPDIR", oldTmp);

    TFileInfo* failed = test.job->Files()->Item(0);
    EXPECT_EQ(failed->FileStatus(), fsError);
    EXPECT_EQ(test.driver->Outcome(0).Failure, QStringLiteral("Unable to write to %1").arg(failed->OutFile()));
    EXPECT_FALSE(QFileInfo::exists(failed->OutFile()));
    const auto trace = StatusTrace(sink.Messages());
    // The error message for file 0 carries kFileErrorWriting in lParam.
    EXPECT_NE(std::find(trace.begin(), trace.end(), "error(0," + std::to_string(kFileErrorWriting) + ")"), trace.end());
    // The next file has a working folder of its own and converts.
    EXPECT_EQ(test.job->Files()->Item(1)->FileStatus(), fsFinish);
    EXPECT_TRUE(QFileInfo(test.job->Files()->Item(1)->OutFile()).isFile());
    // No working folder is left in scratch after the run.
    EXPECT_TRUE(QDir(scratch.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty()) << "no folder left";
}

TEST_F(DriverTest, EmptyPageListIsPassedOverWithNothingWritten) {
    TTestJob test = MakeJob(ffWord, {CorpusFile(kOnePage)}, Out());
    TFileInfo* file = test.job->Files()->Item(0);
    // An empty page score selects no page. AssignTargets then works out the page list and target
    // again.
    file->SetPageScore(QString());  // no page selected
    AssignTargets(*test.job, Out(), true, false);
    ASSERT_TRUE(file->PageList().isEmpty());
    const QString target = file->OutFile();
    const auto all = Run(test);
    // The same trace as a locked file: no progress and nothing written.
    EXPECT_EQ(StatusTrace(all), (std::vector<std::string>{"buttons(1,0)", "done(0,1)"}));
    EXPECT_EQ(file->FileStatus(), fsFinish);
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(DriverTest, TextOutputAndASelectedRange) {
    TTestJob test = MakeJob(ffTxt, {CorpusFile(kThreePages)}, Out());
    TFileInfo* file = test.job->Files()->Item(0);
    // 2-3 is a valid range for a three-page file.
    ASSERT_TRUE(IsValidPageRange("2-3", file->TotalPage()));
    file->SetPageScore("2-3");
    AssignTargets(*test.job, Out(), true, false);
    Run(test);
    // PageList holds the selected pages as strings.
    EXPECT_EQ(file->PageList(), QStringList({"2", "3"}));
    EXPECT_TRUE(file->OutFile().endsWith(".txt"));
    EXPECT_TRUE(QFileInfo(file->OutFile()).isFile());
    // For text output the last progress reaches exactly 100.
    EXPECT_EQ(ProgressOf(m_sink.Messages(), 0).back(), 100) << "text output: the pages cover 100 percent";
}

// A format the engine has no producer for (RTF): the run does not start;
// only Excel's converter tells the user, in a message box.
TEST_F(DriverTest, FormatWithoutProducerDoesNotStart) {
    // Both converters are tried with RTF.
    struct {
        const char* name;
        bool excel;
    } const cases[] = {{"Word's converter", false}, {"Excel's converter", true}};
    for (const auto& c : cases) {
        TRecordingSink sink;
        TTestJob test = MakeJob(ffWord, {CorpusFile(kOnePage)}, Out());
        // The format is changed after MakeJob, and a new driver of the chosen type replaces the
        // one MakeJob made.
        test.job->Setting()->OutFormat()->SetFormat(ffRTF);
        test.driver = c.excel ? TConvertOwner(new TPDFToExcelConvert(test.job.get()))
                              : TConvertOwner(new TDokwordConvert(test.job.get()));
        test.driver->SetWindow(&sink);
        EXPECT_FALSE(test.driver->Start()) << c.name;
        EXPECT_FALSE(test.driver->Bound()) << c.name;
        EXPECT_EQ(test.driver->BindError(), "The conversion engine has no converter for .doc (rtf1.7) yet.") << c.name;
        const auto all = sink.Messages();
        // Only the Excel converter shows a box; the Word converter sends nothing at all.
        if (c.excel) {
            ASSERT_EQ(all.size(), 1u);
            EXPECT_EQ(all[0].kind, TRecordedMessage::Box);
            EXPECT_EQ(all[0].text, "No converter for this output format was found. Please install the program again.");
        } else {
            EXPECT_TRUE(all.empty()) << c.name;
        }
        // The file stays fsNew because nothing started.
        EXPECT_EQ(test.job->Files()->Item(0)->FileStatus(), fsNew) << c.name;
    }
}

// Pauses from inside the engine's page-done notice of the first page.
class TPausingConvert : public TDokwordConvert {
public:
    // By default the pause comes on page 1.
    TPausingConvert(TPDFProj* job, int pauseAfterPage = 1) : TDokwordConvert(job), m_pauseAfterPage(pauseAfterPage) {}
    int32_t Notify(int32_t kind, const int32_t* data) override {
        // A page-done notice is kind kNotifyEvent with data[1] the event and data[0] the page
        // number, compared against m_pauseAfterPage.
        const bool pageDone = kind == kNotifyEvent && data[1] == kEventPageDone && data[0] == m_pauseAfterPage;
        // The pause comes before the base class handles the notice, so the driver sees that page
        // finish while already paused. exchange makes it happen only once.
        if (pageDone && !m_paused.exchange(true)) Pause();
        const int32_t result = TDokwordConvert::Notify(kind, data);
        // The promise is set after the base handling, and only once, because a std::promise can be
        // fulfilled a single time.
        if (pageDone && !m_handled.exchange(true)) m_pageDoneHandled.set_value();
        return result;
    }
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_handled{false};
    std::promise<void> m_pageDoneHandled;
    int m_pauseAfterPage;
};

// Returns the run log's page-start lines, or an empty list if the log cannot be opened.
QStringList PageLines() {
    QFile log(RunLog::LogFilePath(QString()));
    QStringList lines;
    if (!log.open(QIODevice::ReadOnly)) return lines;
    for (const QByteArray& line : log.readAll().split('\n'))
        if (line.contains("Start Convert File Page:")) lines << QString::fromUtf8(line);
    return lines;
}

TEST_F(DriverTest, PageFinishedWhilePausedContinuesOnResume) {
    TTestJob test = MakeJob(ffWord, {CorpusFile(kThreePages)}, Out());
    test.driver = TConvertOwner(new TPausingConvert(test.job.get()));
    auto* driver = static_cast<TPausingConvert*>(test.driver.Get());
    driver->SetWindow(&m_sink);
    // Counted before the run because the log may already hold lines from earlier tests.
    const int pageLinesBefore = static_cast<int>(PageLines().size());
    ASSERT_TRUE(driver->Start());
    // Waits up to 120 s until the paused page's notice has been handled.
    ASSERT_EQ(driver->m_pageDoneHandled.get_future().wait_for(std::chrono::seconds(120)), std::future_status::ready);

    EXPECT_EQ(driver->State(), TConvert::stPaused);
    EXPECT_FALSE(driver->RunOver());
    const int pagesStarted = static_cast<int>(PageLines().size()) - pageLinesBefore;
    // The page-start counts are checked only when the run log is open.
    if (RunLog::IsOpen()) {
        EXPECT_EQ(pagesStarted, 1) << "no page starts while paused";
    }
    // Word's 90 percent over three pages is 30 per page, so no percent may pass 30 while only page
    // 1 is done.
    for (int percent : ProgressOf(m_sink.Messages(), 0)) EXPECT_LE(percent, 30) << "only the first of 3 pages";

    // After Resume the remaining pages run.
    driver->Resume();
    ASSERT_TRUE(m_sink.WaitFor(RunOverMessage));
    EXPECT_EQ(StatusTrace(m_sink.Messages()).back(), "done(0,1)");
    EXPECT_EQ(test.job->Files()->Item(0)->FileStatus(), fsFinish);
    EXPECT_TRUE(QFileInfo(test.job->Files()->Item(0)->OutFile()).isFile());
    if (RunLog::IsOpen()) {
        // Three page starts in total, one for each page.
        EXPECT_EQ(static_cast<int>(PageLines().size()) - pageLinesBefore, 3);
    }
}

// The window's Cancel: pause, then stop, in the middle of a 20-page file.
TEST_F(DriverTest, StopInTheMiddleRemovesThePartialTarget) {
    // One-page, twenty-page, one-page, with the pause at page 5, which falls in the middle file.
    TTestJob test = MakeJob(ffWord, {CorpusFile(kOnePage), CorpusFile(kTwentyPages), CorpusFile(kOnePage)}, Out());
    test.driver = TConvertOwner(new TPausingConvert(test.job.get(), 5));
    auto* driver = static_cast<TPausingConvert*>(test.driver.Get());
    TFileInfo* file = test.job->Files()->Item(1);
    const QString target = file->OutFile();
    driver->SetWindow(&m_sink);
    ASSERT_TRUE(driver->Start());
    ASSERT_EQ(driver->m_pageDoneHandled.get_future().wait_for(std::chrono::seconds(120)), std::future_status::ready);
    // The stop comes while paused, and RunOver is already true when Stop returns.
    driver->Stop();
    EXPECT_TRUE(driver->RunOver());
    const auto all = m_sink.Messages();
    const auto trace = StatusTrace(all);
    ASSERT_FALSE(trace.empty());
    // The stop shows as done(1,3), file 1 with lParam 3, once and last.
    EXPECT_EQ(trace.back(), "done(1,3)");
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "done(1,3)"), 1) << "the stop is reported once";
    // The stopped file goes back to fsNew with no target name, and its partial target is removed.
    EXPECT_EQ(file->FileStatus(), fsNew);
    EXPECT_TRUE(file->OutFile().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(driver->Outcome(1).Stopped);
    // The file before stays, the one after never started.
    EXPECT_EQ(test.job->Files()->Item(0)->FileStatus(), fsFinish);
    EXPECT_TRUE(QFileInfo(test.job->Files()->Item(0)->OutFile()).isFile());
    EXPECT_EQ(test.job->Files()->Item(2)->FileStatus(), fsNew);
    EXPECT_EQ(QDir(Out()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 1) << "only the first result";
    // A stop after the run changes nothing.
    driver->Stop();
    // A second Stop adds no message.
    EXPECT_EQ(m_sink.Messages().size(), all.size());
}

// Ctrl+C style: a stop while pages run, whichever file it meets.
TEST_F(DriverTest, StopWhileRunningKeepsFinishedFilesOnly) {
    TTestJob test = MakeJob(ffWord, {CorpusFile(kOnePage), CorpusFile(kTwentyPages)}, Out());
    test.driver->SetWindow(&m_sink);
    ASSERT_TRUE(test.driver->Start());
    // Waits until file 1, the twenty-page file, has posted progress.
    ASSERT_TRUE(m_sink.WaitFor([](const std::vector<TRecordedMessage>& all) { return !ProgressOf(all, 1).empty(); }));
    test.driver->Stop();
    ASSERT_TRUE(test.driver->WaitRunOver(120000));
    const auto trace = StatusTrace(m_sink.Messages());
    int stopped = -1;
    // The stopped file is the one with exactly one done(i,3).
    for (int i = 0; i < 2; ++i)
        if (std::count(trace.begin(), trace.end(), "done(" + std::to_string(i) + ",3)") == 1) stopped = i;
    if (stopped < 0) {
        // The run was over before the stop arrived: both results stay.
        EXPECT_EQ(trace.back(), "done(1,1)");
        return;
    }
    TFileInfo* file = test.job->Files()->Item(stopped);
    EXPECT_EQ(file->FileStatus(), fsNew);
    EXPECT_TRUE(file->OutFile().isEmpty());
    // The count of entries equals the stopped file's index: 0 if the first was stopped, 1 if the
    // second was.
    EXPECT_EQ(QDir(Out()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), stopped);
}

TEST_F(DriverTest, ScannedFileIsRecognised) {
    TTestJob test = MakeJob(ffWord, {CorpusFile("scanned-office-scanner-ccitt-ocr.pdf"), CorpusFile(kOnePage)}, Out());
    // IsScanned is asked about a path directly, with no run.
    EXPECT_TRUE(test.driver->IsScanned(CorpusFile("scanned-rasterized-manual-150dpi-gray.pdf")));
    EXPECT_FALSE(test.driver->IsScanned(CorpusFile(kOnePage)));
}

}  // namespace
