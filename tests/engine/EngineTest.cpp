// The engine as Dokumo drives it: real library, real corpus PDFs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "EngineFixture.h"
#include "TestPdf.h"

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

// Per-process folder under the system temp directory; the process id in the name keeps two
// concurrent test runs from sharing or deleting each other's files. Every TempDir lives beneath
// it, and the registered environment removes the whole tree once all tests have run.
fs::path TempRoot() { return fs::temp_directory_path() / ("engine-e2e-" + std::to_string(::getpid())); }

// Wipes any folder of this name left by an earlier test in the same run, then recreates it, so
// each test starts with an empty folder.
fs::path TempDir(const std::string& name) {
    fs::path dir = TempRoot() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The run's folders go when the run ends.
class TTempRootRemoval : public ::testing::Environment {
public:
    // Uses the error_code overload so a failed removal cannot throw while the test environment is
    // being torn down.
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(TempRoot(), ignored);
    }
};
// Registering at namespace scope runs during static initialisation, before main; gtest takes
// ownership of the object and calls TearDown once after the last test. The variable exists only to
// force that call.
[[maybe_unused]] const ::testing::Environment* const kTempRootRemoval =
    ::testing::AddGlobalTestEnvironment(new TTempRootRemoval);


// Drives pages 1..pages one at a time from inside Notify, as the driver does.
void ChainPages(TConversion& c, int pages, std::atomic<bool>* finished = nullptr) {
    // The lambda holds c by reference, so c must outlive the conversion. A page-done event for
    // page N requests page N+1 from inside the notification. For pages = 7, the event for page 7
    // calls Finish and raises the flag instead.
    c.sink.onEvent = [&c, pages, finished](const TEvent& e) {
        // Progress, errors and other event codes pass through untouched; only page-done drives the
        // chain.
        if (e.kind != kNotifyEvent || e.second != kEventPageDone) return;
        if (e.first < pages)
            c.op->ConvertPages(e.first + 1, e.first + 1);
        else {
            c.Finish();
            if (finished) *finished = true;
        }
    };
}

// Words of `needle` appear in `haystack` in this order.
bool InOrder(const std::string& haystack, const std::vector<std::string>& needle) {
    // Each search starts just past the previous match, so words must occur in sequence without
    // overlapping. For "ab cd" and {"cd","ab"}, "cd" is found at 3 and at becomes 5, "ab" is not
    // found after that, and the result is false. An empty needle gives true.
    size_t at = 0;
    for (const std::string& w : needle) {
        at = haystack.find(w, at);
        if (at == std::string::npos) return false;
        at += w.size();
    }
    return true;
}

}  // namespace

// Loads the plug-in folder and checks the built-in PDF and text adapters plus the DOCX plug-in,
// whose info fields are compared exactly.
TEST(Engine, EnumeratesBuiltInAdaptersAndThePlugIn) {
    IEnumCtrl* engine = NewEngine();
    ASSERT_NE(engine, nullptr);
    int32_t count = 0;
    ASSERT_EQ(engine->LoadAdapters(U16(DOKUMO_DIST "/plugins/").c_str(), &count), kS_OK);
    EXPECT_GE(count, 3);
    EXPECT_NE(FindAdapter(engine, u".pdf", u"1.7"), 0);
    EXPECT_NE(FindAdapter(engine, u".txt", u"txt1.0"), 0);
    int32_t docx = FindAdapter(engine, u".docx", u"word2007");
    ASSERT_NE(docx, 0);
    TFileObjectInfo info;
    ASSERT_EQ(engine->GetAdapterInfo(docx, &info), kS_OK);
    EXPECT_EQ(info.description, u"word documents iterator");
    EXPECT_EQ(info.modeMask, 3u);
    EXPECT_EQ(info.kind, 2u);
    // An adapter key that was never handed out gives a negative (failing) result rather than empty
    // info.
    EXPECT_LT(engine->GetAdapterInfo(9999, &info), 0);

    // Reloading gives the same list, not a longer one.
    int32_t again = 0;
    // Loading the same folder a second time must not register the adapters twice.
    engine->LoadAdapters(U16(DOKUMO_DIST "/plugins/").c_str(), &again);
    EXPECT_EQ(again, count);
    IEnumAdapterKeys* keys = nullptr;
    ASSERT_EQ(engine->GetEnumerator(&keys), kS_OK);
    // The buffer is one slot larger than the adapter count, so Next cannot fill it and returns
    // kS_FALSE, with fetched equal to the real count.
    std::vector<int32_t> all(static_cast<size_t>(count) + 1);
    uint32_t fetched = 0;
    EXPECT_EQ(keys->Next(static_cast<uint32_t>(all.size()), all.data(), &fetched), kS_FALSE);
    EXPECT_EQ(fetched, static_cast<uint32_t>(count));
    keys->Release();
    engine->Release();
}

// Each case gives either the page count a successful open reports, or the negative open code that
// comes back in the pages out-parameter.
TEST(Engine, OpenResults) {
    struct Case {
        const char* file;
        int32_t expected;
    } cases[] = {
        {"prose-word-formatted-text.pdf", 1},
        {"links-url-mailto-internal.pdf", 7},
        {"bad-damaged-startxref.pdf", 3},            // repaired
        {"encrypted-owner-password-only-rc4.pdf", 7},  // owner-only protection
        {"encrypted-user-password-libreoffice.pdf", kOpenPasswordNeeded},
        {"encrypted-user-password-aes256.pdf", kOpenPasswordNeeded},
        {"bad-truncated-half.pdf", kOpenDamaged},  // no page tree survives repair
        {"bad-zero-bytes.pdf", kOpenNotPdf},
        {"bad-not-a-pdf-png-renamed.pdf", kOpenNotPdf},
        {"no-such-file.pdf", kOpenFileMissing},
    };
    IEnumCtrl* engine = NewEngine();
    ASSERT_NE(engine, nullptr);
    IDocObject* doc = nullptr;
    ASSERT_EQ(engine->CreateDocObject(FindAdapter(engine, u".pdf", u"1.7"), &doc), kS_OK);
    for (const Case& c : cases) {
        // As the driver does: code 103 (here without passwords), then Open.
        TPasswdInfo none;
        none.filePath = U16(Corpus(c.file));
        // The password call also reports the page count. It equals the expected count when the
        // open would succeed, and -1 for every failure code.
        ASSERT_EQ(doc->SetParam(kParamPassword, reinterpret_cast<intptr_t>(&none)), kS_OK);
        EXPECT_EQ(none.pageCount, c.expected > 0 ? c.expected : -1) << c.file;
        int32_t pages = 0;
        // Open itself returns kS_OK even for missing, damaged or locked files; the outcome is
        // carried only in pages.
        EXPECT_EQ(doc->Open(U16(Corpus(c.file)).c_str(), kOpenSource, &pages), kS_OK) << c.file;
        EXPECT_EQ(pages, c.expected) << c.file;
        // Closing after each case lets one document object be reused for the whole table.
        doc->Close();
    }
    doc->Release();
    engine->Release();
}

// Both files need an open password. Each is tried with a wrong password, then with the user and
// the owner password separately, and then once more without any password.
TEST(Engine, PasswordsOfBothEncryptedFiles) {
    struct Case {
        const char* file;
        const char16_t* user;
        const char16_t* owner;
        int32_t pages;
    } cases[] = {
        {"encrypted-user-password-libreoffice.pdf", u"openpassword", u"permissionpassword", 1},
        {"encrypted-user-password-aes256.pdf", u"corpus-user-2024", u"corpus-owner-2024", 12},
    };
    IEnumCtrl* engine = NewEngine();
    IDocObject* doc = nullptr;
    ASSERT_EQ(engine->CreateDocObject(FindAdapter(engine, u".pdf", u"1.7"), &doc), kS_OK);
    for (const Case& c : cases) {
        std::u16string path = U16(Corpus(c.file));
        TEncrypteInfo enc;
        enc.filePath = path;
        ASSERT_EQ(doc->SetParam(kParamEncryptInfo, reinterpret_cast<intptr_t>(&enc)), kS_OK);
        // The encryption query reports an open password for both files before any password is
        // given.
        EXPECT_EQ(enc.result, kEncryptOpenPassword) << c.file;

        TPasswdInfo wrong;
        wrong.filePath = path;
        wrong.UserPassword = u"wrong";
        doc->SetParam(kParamPassword, reinterpret_cast<intptr_t>(&wrong));
        EXPECT_EQ(wrong.pageCount, -1) << c.file;
        int32_t pages = 0;
        doc->Open(path.c_str(), kOpenSource, &pages);
        EXPECT_EQ(pages, kOpenPasswordNeeded) << c.file;

        for (bool useOwner : {false, true}) {
            TPasswdInfo right;
            right.filePath = path;
            (useOwner ? right.OwerPasswd : right.UserPassword) = useOwner ? c.owner : c.user;
            doc->SetParam(kParamPassword, reinterpret_cast<intptr_t>(&right));
            EXPECT_EQ(right.pageCount, c.pages) << c.file << " owner " << useOwner;
            doc->Open(path.c_str(), kOpenSource, &pages);
            EXPECT_EQ(pages, c.pages) << c.file << " owner " << useOwner;
            doc->Close();
            // The engine kept the password only for that open.
            doc->Open(path.c_str(), kOpenSource, &pages);
            EXPECT_EQ(pages, kOpenPasswordNeeded) << c.file << " owner " << useOwner;
            doc->Close();
        }
    }
    // A file protected only by an owner password reports 0, meaning no password is needed to open
    // it.
    TEncrypteInfo plain;
    plain.filePath = U16(Corpus("encrypted-owner-password-only-rc4.pdf"));
    doc->SetParam(kParamEncryptInfo, reinterpret_cast<intptr_t>(&plain));
    EXPECT_EQ(plain.result, 0);
    doc->Release();
    engine->Release();
}

TEST(Engine, ScannedDetection) {
    struct Case {
        const char* file;
        bool scanned;
    } cases[] = {
        {"scanned-russian-form.pdf", true},
        {"scanned-ocr-layer-russian-tax-form.pdf", true},
        {"scanned-office-scanner-ccitt-ocr.pdf", true},
        {"scanned-rasterized-manual-150dpi-gray.pdf", true},
        {"prose-word-formatted-text.pdf", false},
        {"images-word-inline.pdf", false},
        {"table-ruled-word-mixed.pdf", false},
        {"bad-zero-bytes.pdf", false},
    };
    IEnumCtrl* engine = NewEngine();
    IDocObject* doc = nullptr;
    ASSERT_EQ(engine->CreateDocObject(FindAdapter(engine, u".pdf", u"1.7"), &doc), kS_OK);
    for (const Case& c : cases) {
        TOCRFileInfo info;
        info.filePath = U16(Corpus(c.file));
        ASSERT_EQ(doc->SetParam(kParamScanned, reinterpret_cast<intptr_t>(&info)), kS_OK);
        // Any nonzero result counts as scanned. An empty file must be reported as not scanned
        // rather than failing the call.
        EXPECT_EQ(info.result != 0, c.scanned) << c.file;
    }
    doc->Release();
    engine->Release();
}

TEST(Engine, PageByPageToTextWithNotificationSequence) {
    fs::path dir = TempDir("txt");
    TConversion c;
    std::string target = (dir / "out.txt").string();
    ASSERT_TRUE(c.Start(Corpus("links-url-mailto-internal.pdf"), target, u".txt", u"txt1.0"));
    ASSERT_EQ(c.pages, 7);
    std::atomic<bool> finished{false};
    // The chain must be installed before the first ConvertPages, or the page-done event for page 1
    // could be missed.
    ChainPages(c, c.pages, &finished);
    ASSERT_EQ(c.op->ConvertPages(1, 1), kS_OK);
    // Waits for 7 page-done events; the following WaitIdle(-1) waits without a limit, so the
    // finished flag is final when it is read.
    ASSERT_TRUE(c.sink.WaitFor(kEventPageDone, 7));
    c.op->WaitIdle(-1);
    EXPECT_TRUE(finished);

    // Per page: progress rising to 100, then page done; no errors.
    int page = 1, lastPercent = -1;
    // Every progress event must belong to the current page (second is the page number) with a
    // percent that never falls. A page-done event is accepted only after that page reached 100;
    // the counters then move on to the next page.
    for (const TEvent& e : c.sink.Events()) {
        ASSERT_NE(e.kind, kNotifyError);
        if (e.kind == kNotifyProgress) {
            EXPECT_EQ(e.second, page);
            EXPECT_GE(e.first, lastPercent);
            lastPercent = e.first;
        } else if (e.kind == kNotifyEvent) {
            EXPECT_EQ(e.second, kEventPageDone);
            EXPECT_EQ(e.first, page);
            EXPECT_EQ(lastPercent, 100);
            ++page, lastPercent = -1;
        }
    }
    std::string text = ReadFile(target);
    // Seven pages joined by form feeds give exactly 6 separators, none after the last page.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 6);
    EXPECT_TRUE(InOrder(text, {"The changelog Package", "Rebecca Turner", "Abstract", "Changelogs are important."}))
        << text.substr(0, 400);
    // Only newline, form feed and bytes from 0x20 upward may appear. The unsigned cast lets UTF-8
    // bytes of 0x80 and above pass.
    for (char ch : text) ASSERT_TRUE(static_cast<unsigned char>(ch) >= 0x20 || ch == '\n' || ch == '\f');
}

TEST(Engine, PauseHoldsPagesUntilResume) {
    fs::path dir = TempDir("pause");
    TConversion c;
    ASSERT_TRUE(c.Start(Corpus("links-url-mailto-internal.pdf"), (dir / "out.txt").string(), u".txt", u"txt1.0"));
    ASSERT_EQ(c.op->Pause(), kS_OK);
    ASSERT_EQ(c.op->ConvertPages(1, 3), kS_OK);
    // While paused, queued pages stay queued, so WaitIdle gives up after its 300 limit with
    // kS_FALSE and no page has been reported done.
    EXPECT_EQ(c.op->WaitIdle(300), kS_FALSE);
    EXPECT_EQ(c.sink.Count(kNotifyEvent, kEventPageDone), 0);
    ASSERT_EQ(c.op->Resume(), kS_OK);
    // After Resume, all three queued pages run to completion.
    EXPECT_EQ(c.op->WaitIdle(-1), kS_OK);
    EXPECT_EQ(c.sink.Count(kNotifyEvent, kEventPageDone), 3);
    c.Finish();
}

// Runs the same scenario twice: Stop called by the test thread after page 2, and Stop called from
// inside the notification for page 2.
TEST(Engine, StopFromTheCallerAndFromInsideNotify) {
    for (bool insideNotify : {false, true}) {
        fs::path dir = TempDir(insideNotify ? "stop-inside" : "stop");
        TConversion c;
        ASSERT_TRUE(c.Start(Corpus("manypages-r-extensions-manual.pdf"), (dir / "out.txt").string(), u".txt",
                            u"txt1.0"));
        if (insideNotify) {
            c.sink.onEvent = [&c](const TEvent& e) {
                // Calling Stop from within Notify must not deadlock the engine's worker, which is
                // the thread delivering the event.
                if (e.kind == kNotifyEvent && e.second == kEventPageDone && e.first == 2) c.op->Stop();
            };
        }
        ASSERT_EQ(c.op->ConvertPages(1, c.pages), kS_OK);
        ASSERT_TRUE(c.sink.WaitFor(kEventPageDone, 2));
        if (!insideNotify) {
            ASSERT_EQ(c.op->Stop(), kS_OK);
        }
        // Exactly one stopped event is expected, and the run must halt well before the manual's
        // end (fewer than 20 pages done).
        ASSERT_TRUE(c.sink.WaitFor(kEventStopped, 1));
        c.op->WaitIdle(-1);
        EXPECT_LT(c.sink.Count(kNotifyEvent, kEventPageDone), 20);
        EXPECT_EQ(c.sink.Count(kNotifyEvent, kEventStopped), 1);
        // Marks the output as stopped before Finish; the check that follows expects the partial
        // target file to be gone.
        c.out->SetParam(kParamStopped, 0);
        c.Finish();
        EXPECT_FALSE(fs::exists(dir / "out.txt"));

        // The operation takes pages again after a stop.
        int done = c.sink.Count(kNotifyEvent, kEventPageDone);
        int32_t pages = c.pages;
        // The same input, output and operation objects are reopened on new files after the stop.
        // One more page must convert and produce a kept file.
        c.in->Open(U16(Corpus("prose-word-formatted-text.pdf")).c_str(), kOpenSource, &pages);
        c.out->Open(U16((dir / "again.txt").string()).c_str(), kOpenTarget, &pages);
        c.op->ConvertPages(1, 1);
        c.op->WaitIdle(-1);
        EXPECT_EQ(c.sink.Count(kNotifyEvent, kEventPageDone), done + 1);
        c.Finish();
        EXPECT_TRUE(fs::exists(dir / "again.txt"));
    }
}

// Pages that fail are reported with 864 and the run goes on; nothing crashes.
TEST(Engine, BadPagesAreReportedAndTheRunGoesOn) {
    fs::path dir = TempDir("bad-pages");
    // Passing true gives the file a fifth page that loops in the page tree, so c.pages is 5 for
    // four content strings. The second content is a deliberately broken stream, and the third
    // draws an image.
    std::string pdf = WritePdf(dir / "bad.pdf", {
        Text("first page"),
        "BT /F1 12 Tf 72 720 Td (broken) Tj ET q 1 0 0 ] ) >> << /Im1 Do BI /W 4 EI Q Q Q (x) '",
        "q 100 0 0 100 72 600 cm /Im1 Do Q " + Text("after the image"),
        Text("last page"),
    }, true);
    TConversion c;
    ASSERT_TRUE(c.Start(pdf, (dir / "out.txt").string(), u".txt", u"txt1.0"));
    ASSERT_EQ(c.pages, 5);
    c.op->ConvertPages(1, 5);  // page 5 is the loop in the page tree
    // Page 9 lies beyond the 5 pages and must fail the same way as the looping page, not abort the
    // run.
    c.op->ConvertPages(9, 9);  // beyond the page count
    c.op->WaitIdle(-1);
    // A failed page still ends with page-done: pages 1 to 5 plus page 9 give 6.
    EXPECT_EQ(c.sink.Count(kNotifyEvent, kEventPageDone), 6);
    std::vector<int32_t> failed;
    for (const TEvent& e : c.sink.Events())
        if (e.kind == kNotifyError && e.second == kErrPageRead) failed.push_back(e.first);
    // Only the looping page and the out-of-range page fail to read, reported in request order. The
    // broken stream on page 2 still yields text.
    EXPECT_EQ(failed, (std::vector<int32_t>{5, 9}));
    c.Finish();
    std::string text = ReadFile((dir / "out.txt").string());
    EXPECT_TRUE(InOrder(text, {"first page", "broken", "after the image", "last page"})) << text;
}

namespace {

// The engine's log, as the heap-log library of the program folder writes it.
std::string EngineLogPath() {
    // Uses the log directory from the environment when it is set and non-empty, otherwise the log
    // folder under the distribution path.
    const char* dir = std::getenv("DOKUMO_LOG_DIR");
    return dir && *dir ? std::string(dir) + "/log.txt" : std::string(DOKUMO_DIST "/log/log.txt");
}

std::string ReadFrom(const std::string& path, uintmax_t offset) {
    std::string all = ReadFile(path);
    // Returns only what was appended after offset. An unchanged, shrunken or missing log gives an
    // empty string.
    return offset < all.size() ? all.substr(offset) : std::string();
}

}  // namespace

// MuPDF fails inside the engine's drawing callback (an image whose data does
// not decode): the page is converted without it, the log says which page
// and why, and the document goes on.
TEST(Engine, DamagedImageIsALoggedPageNote) {
    fs::path dir = TempDir("page-note");
    std::string pdf = WritePdf(dir / "damaged.pdf", {Text("first page"),
                                                      "q 100 0 0 100 72 600 cm /Im1 Do Q " + Text("beside the image"),
                                                      Text("last page")});
    std::error_code ec;
    // The log size before the run marks where this test's lines begin. A missing log sets ec and
    // counts as size 0.
    uintmax_t logBefore = fs::file_size(EngineLogPath(), ec);
    if (ec) logBefore = 0;
    TConversion c;
    ASSERT_TRUE(c.Start(pdf, (dir / "out.txt").string(), u".txt", u"txt1.0"));
    c.op->ConvertPages(1, 3);
    c.op->WaitIdle(-1);
    EXPECT_EQ(c.sink.Count(kNotifyEvent, kEventPageDone), 3);
    // An image that fails to decode is a warning on its page, not a page-read error.
    EXPECT_EQ(c.sink.Count(kNotifyError, kErrPageRead), 0);
    std::vector<std::pair<int32_t, int32_t>> warnings;
    for (const TEvent& e : c.sink.Events())
        if (e.kind == kNotifyWarning) warnings.emplace_back(e.first, e.second);
    // Exactly one warning, for page 2; the pages before and after it carry none.
    EXPECT_EQ(warnings, (std::vector<std::pair<int32_t, int32_t>>{{2, kWarnPartNotRead}}));
    c.Finish();
    EXPECT_TRUE(InOrder(ReadFile((dir / "out.txt").string()), {"first page", "beside the image", "last page"}));
    std::string log = ReadFrom(EngineLogPath(), logBefore);
    // The log names the page and reason for page 2 and has no line for pages 1 or 3.
    EXPECT_NE(log.find("vhBusDocs: page 2: image damaged: jpeg error"), std::string::npos) << log;
    EXPECT_EQ(log.find("vhBusDocs: page 1:"), std::string::npos) << log;
    EXPECT_EQ(log.find("vhBusDocs: page 3:"), std::string::npos) << log;
}

// Drawing beyond what a page carries is reported, never dropped silently;
// a page within the limit has no warning.
TEST(Engine, DrawingBeyondThePageLimitIsReported) {
    fs::path dir = TempDir("many-paths");
    std::string dense;
    // Draws 600 stroked segments. x wraps with i % 500 while y climbs with i / 2; for i = 501 the
    // segment runs from (21, 350) to (41, 370). The first page draws a single segment.
    for (int i = 0; i < 600; ++i)
        dense += std::to_string(20 + i % 500) + " " + std::to_string(100 + i / 2) + " m " + std::to_string(40 + i % 500) +
                 " " + std::to_string(120 + i / 2) + " l S\n";
    std::string pdf = WritePdf(dir / "dense.pdf", {Text("a light page") + " 72 600 m 300 600 l S\n", dense});
    TConversion c;
    ASSERT_TRUE(c.Start(pdf, (dir / "out.txt").string(), u".txt", u"txt1.0"));
    c.op->ConvertPages(1, 2);
    c.op->WaitIdle(-1);
    std::vector<std::pair<int32_t, int32_t>> warnings;
    for (const TEvent& e : c.sink.Events())
        if (e.kind == kNotifyWarning) warnings.emplace_back(e.first, e.second);
    // Only the dense second page reports that its drawing was simplified.
    EXPECT_EQ(warnings, (std::vector<std::pair<int32_t, int32_t>>{{2, kWarnDrawingSimplified}}));
    c.Finish();
}

TEST(Engine, TenThousandPages) {
    fs::path dir = TempDir("many");
    std::vector<std::string> contents(10000, Text("page"));
    contents.back() = Text("the very last page");
    std::string pdf = WritePdf(dir / "many.pdf", contents);
    TConversion c;
    ASSERT_TRUE(c.Start(pdf, (dir / "out.txt").string(), u".txt", u"txt1.0"));
    EXPECT_EQ(c.pages, 10000);
    // Converts only the last of 10000 pages, so the whole page tree must be reachable without
    // converting earlier pages.
    c.op->ConvertPages(10000, 10000);
    c.op->WaitIdle(-1);
    c.Finish();
    // The output holds just that one page's text, with no form feed in front of it.
    EXPECT_EQ(ReadFile((dir / "out.txt").string()), "the very last page\n");
}

TEST(Engine, OutputNotOpenIsReported) {
    fs::path dir = TempDir("not-open");
    TConversion c;
    ASSERT_TRUE(c.Start(Corpus("prose-word-formatted-text.pdf"), (dir / "out.txt").string(), u".txt", u"txt1.0"));
    // Closing the output before any page is requested must yield one not-ready event and no
    // converted page.
    c.out->Close();
    c.op->ConvertPages(1, 1);
    c.op->WaitIdle(-1);
    EXPECT_EQ(c.sink.Count(kNotifyEvent, kEventNotReady), 1);
    EXPECT_EQ(c.sink.Count(kNotifyEvent, kEventPageDone), 0);
}

TEST(Engine, UnmappedFontsNeverGiveControlCharacters) {
    fs::path dir = TempDir("unmapped");
    for (const char* file : {"cjk-korean-form-unnamed-fonts.pdf", "thai-lshort-thai.pdf"}) {
        TConversion c;
        std::string target = (dir / (std::string(file) + ".txt")).string();
        ASSERT_TRUE(c.Start(Corpus(file), target, u".txt", u"txt1.0")) << file;
        // Converts at most the first three pages. The text must not be empty, and glyphs without a
        // Unicode mapping must never come out as control bytes.
        c.op->ConvertPages(1, std::min(c.pages, 3));
        c.op->WaitIdle(-1);
        c.Finish();
        std::string text = ReadFile(target);
        EXPECT_FALSE(text.empty()) << file;
        for (char ch : text)
            ASSERT_TRUE(static_cast<unsigned char>(ch) >= 0x20 || ch == '\n' || ch == '\f') << file;
    }
}

namespace {

// Converts a corpus file to DOCX in `dir` through the plug-in, page by page
// as Dokumo drives it; the DOCX path, or "" with a failure recorded.
std::string ConvertToDocx(const std::string& file, const fs::path& dir, int32_t& pages) {
    TConversion c;
    std::string target = (dir / (fs::path(file).stem().string() + ".docx")).string();
    // EXPECT rather than ASSERT, because this helper returns a value. A failed start is detected
    // through c.op and gives "".
    EXPECT_TRUE(c.Start(Corpus(file), target, u".docx", u"word2007")) << file;
    if (!c.op) return "";
    pages = c.pages;
    // Gives the producer the total page count and the target path before any page is converted.
    // path stays alive until the function returns, because only its pointer is stored.
    TDocumentPage count;
    count.pageCount = c.pages;
    std::u16string path = U16(target);
    count.path = path.c_str();
    EXPECT_EQ(c.out->SetParam(kParamDocumentPage, reinterpret_cast<intptr_t>(&count)), kS_OK);
    std::atomic<bool> finished{false};
    ChainPages(c, c.pages, &finished);
    c.op->ConvertPages(1, 1);
    EXPECT_TRUE(c.sink.WaitFor(kEventPageDone, c.pages)) << file;
    c.op->WaitIdle(-1);
    EXPECT_TRUE(finished) << file;
    EXPECT_EQ(c.sink.Count(kNotifyError, kErrPageWrite), 0) << file;
    EXPECT_TRUE(fs::exists(target)) << file;
    // Returns the target only if the chain reached the last page and the file exists; otherwise ""
    // and the caller's ASSERT stops the test.
    return finished && fs::exists(target) ? target : "";
}

}  // namespace

// DOCX through the plug-in; LibreOffice must open every result.
TEST(EngineDocx, ConvertsAndOpensInLibreOffice) {
    fs::path dir = TempDir("docx");
    for (const char* file : {"prose-word-formatted-text.pdf", "table-ruled-word-mixed.pdf",
                             "images-transparent-smask.pdf", "rotated-table-anticlockwise.pdf",
                             "mixed-page-sizes-letter-landscape-envelope.pdf"}) {
        int32_t pages = 0;
        std::string target = ConvertToDocx(file, dir, pages);
        ASSERT_FALSE(target.empty()) << file;
        std::string pdf = LibreOfficeToPdf(target, dir.string());
        ASSERT_FALSE(pdf.empty()) << file << " does not open";
        // LibreOffice re-exports the DOCX to PDF, which must have exactly as many pages as were
        // converted.
        EXPECT_EQ(PdfPages(pdf), pages) << file << ": every PDF page stays one page";
    }
}

// Text of one visual line spread over several blocks (label and value,
// table cells, right-aligned numbers) stays on one line, so these pages do
// not overflow onto more pages than the source has.
TEST(EngineDocx, LinesSpreadOverBlocksKeepThePageCount) {
    fs::path dir = TempDir("page-count");
    for (const char* file : {"prose-google-docs-document.pdf", "table-ruled-word-mixed.pdf"}) {
        int32_t pages = 0;
        std::string target = ConvertToDocx(file, dir, pages);
        ASSERT_FALSE(target.empty()) << file;
        std::string pdf = LibreOfficeToPdf(target, dir.string());
        ASSERT_FALSE(pdf.empty()) << file << " does not open";
        // Compares the re-exported page count with the source PDF as read independently of the
        // engine.
        EXPECT_EQ(PdfPages(pdf), PdfPages(Corpus(file))) << file;
    }
}

namespace {

// Entries of `dir` whose names start with `prefix`.
std::vector<fs::path> Entries(const fs::path& dir, const std::string& prefix) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
    return found;
}

// Sets TMPDIR for the scope (the engine runs in this process).
class ScopedTmpDir {
public:
    // Saves any previous TMPDIR and the fact that it existed. The destructor restores it, or
    // unsets it if it was absent, so later tests see the original environment.
    explicit ScopedTmpDir(const fs::path& dir) {
        if (const char* old = std::getenv("TMPDIR")) m_old = old, m_had = true;
        setenv("TMPDIR", dir.c_str(), 1);
    }
    ~ScopedTmpDir() { m_had ? setenv("TMPDIR", m_old.c_str(), 1) : unsetenv("TMPDIR"); }

private:
    std::string m_old;
    bool m_had = false;
};

}  // namespace

// Input code 108 <- 0: every page goes to the producer as a rendered picture
// (the producer's page-image mode). The pictures live in a fresh private
// folder of the run, which goes with the run.
TEST(EngineDocx, PageImageModeHandsThePagePicture) {
    // Plants a folder with the run's prefix, holding a file named like a page picture. The run
    // must neither reuse nor delete it.
    fs::path dir = TempDir("page-image");
    fs::path tmp = dir / "tmp";
    fs::create_directories(tmp / "vhbusdocs-planted");
    std::ofstream(tmp / "vhbusdocs-planted" / "page-1-1.jpg") << "not ours";
    ScopedTmpDir tmpdir(tmp);
    std::string target = (dir / "picture.docx").string();
    {
        TConversion c;
        ASSERT_TRUE(c.Start(Corpus("table-ruled-colored-column-span.pdf"), target, u".docx", u"word2007"));
        // Switches the input to page-image mode before any page is requested.
        ASSERT_EQ(c.in->SetParam(kParamPageImageMode, 0), kS_OK);
        c.op->ConvertPages(1, c.pages);
        c.op->WaitIdle(-1);
        EXPECT_EQ(c.sink.Count(kNotifyEvent, kEventPageDone), c.pages);
        std::vector<fs::path> scratch = Entries(tmp, "vhbusdocs-");
        // Checked after WaitIdle but before Finish, while the run's own scratch folder still
        // exists.
        ASSERT_EQ(scratch.size(), 2u) << "the planted folder and the run's own";
        fs::path own = scratch[0].filename() == "vhbusdocs-planted" ? scratch[1] : scratch[0];
        // The run's folder must be accessible to its owner only (owner_all, no group or other
        // bits).
        EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_TRUE(fs::is_empty(own)) << "each picture goes after its page";
        c.Finish();
    }
    // After the conversion object leaves scope, only the planted folder remains, with its file
    // unchanged.
    EXPECT_EQ(Entries(tmp, "vhbusdocs-"), std::vector<fs::path>{tmp / "vhbusdocs-planted"}) << "the run's folder goes";
    EXPECT_EQ(ReadFile((tmp / "vhbusdocs-planted" / "page-1-1.jpg").string()), "not ours");
    ASSERT_TRUE(fs::exists(target));
    std::string listing = dir.string() + "/listing.txt";
    // unzip -l exits 0 only for a readable archive. A word/media/ entry shows that the page
    // pictures were packed.
    ASSERT_EQ(std::system(("unzip -l '" + target + "' > '" + listing + "'").c_str()), 0);
    EXPECT_NE(ReadFile(listing).find("word/media/"), std::string::npos);
}

// A working folder given to the producer is the caller's: what it holds
// stays, and nothing of the run is left in it.
TEST(EngineDocx, GivenWorkFolderKeepsItsFiles) {
    fs::path dir = TempDir("work-folder");
    fs::path work = dir / "work";
    fs::create_directories(work);
    std::ofstream(work / "keep.txt") << "the caller's";
    std::string target = (dir / "out.docx").string();
    {
        TConversion c;
        // The extra argument hands the producer a working folder that the caller owns.
        ASSERT_TRUE(c.Start(Corpus("links-libreoffice-writer.pdf"), target, u".docx", u"word2007", work.string()));
        c.op->ConvertPages(1, c.pages);
        c.op->WaitIdle(-1);
        EXPECT_EQ(c.sink.Count(kNotifyEvent, kEventPageDone), c.pages);
        c.Finish();
    }
    // After the run the folder holds exactly the caller's file, with its content intact, and that
    // file is absent from the archive.
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(work), fs::directory_iterator{}),
              std::vector<fs::path>{work / "keep.txt"});
    EXPECT_EQ(ReadFile((work / "keep.txt").string()), "the caller's");
    std::string listing = dir.string() + "/listing.txt";
    ASSERT_EQ(std::system(("unzip -l '" + target + "' > '" + listing + "'").c_str()), 0);
    EXPECT_EQ(ReadFile(listing).find("keep.txt"), std::string::npos) << "the caller's file is not packed";
}
