// The package writer: working folder tree, parts in order, ZIP entries,
// clean-up and the failures that must leave no partial package behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <regex>

#include "PackageTestSupport.h"
#include "body/DocumentState.h"
#include "frame/package/DocxWriteExtract.h"
#include "frame/package/Folders.h"
#include "frame/package/ZipFolder.h"

using namespace nsDOCX;
using namespace nsDOCX::test;
namespace fs = std::filesystem;

namespace {

// The six subfolders that a successful OpenFile leaves under the working folder; one test also
// uses the list to build the tree beforehand.
const std::vector<std::string> kTree = {"_rels", "docProps", "word", "word/_rels", "word/media", "word/theme"};

// Every entry of a package with one page and no media.
const std::vector<std::string> kPackageEntries = {
    "[Content_Types].xml", "_rels/",           "_rels/.rels",        "docProps/",
    "docProps/app.xml",    "docProps/core.xml", "word/",             "word/_rels/",
    "word/_rels/document.xml.rels", "word/document.xml", "word/endnotes.xml", "word/fontTable.xml",
    "word/footnotes.xml",  "word/media/",
    "word/settings.xml",   "word/styles.xml",  "word/theme/",        "word/theme/theme1.xml",
    "word/webSettings.xml",
};

// OpenFile takes its path as UTF-16, so the test paths are converted from UTF-8.
std::u16string U16(const std::string& s) { return Utf8ToUtf16(s); }

bool IsFolder(const std::string& p) { return fs::is_directory(p); }

// Sets an environment variable for the scope and restores it after.
class ScopedEnv {
public:
    // Remembers whether the variable existed, because restoring has to tell "unset" apart from
    // "set to some value"; setenv with 1 overwrites any current value.
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old, m_had = true;
        setenv(name, value.c_str(), 1);
    }
    // Puts the old value back, or removes the variable if it was not set before.
    ~ScopedEnv() { m_had ? setenv(m_name, m_old.c_str(), 1) : unsetenv(m_name); }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

// The running log lines of the two folder failures, as the log shows them.
const char* const kTreeErrorLine =
    "INFORMATION:\tnsDOCX::CDocxCreator::CreateTmpDir : 133 >> Create tmp directory error\n";
// Both lines include the tab and the padded level prefix, and are searched as substrings of the
// text captured during the test.
const char* const kOpenErrorLine =
    "ERROR:      \tnsDOCX::CDocxWriteExtract::OpenFile : 39 >> Create tmp directory error.\n";

class PackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixes the log folder and loads the log library before the code under test can log, then
        // clears the records and the body state left by earlier tests.
        TestLogFolder();
        ResetPackageRecords();
        CDocumentState::Instance().Clear();
    }
    void TearDown() override { ResetPackageRecords(); }

    // Setting the work folder before OpenFile makes the writer use it; tests that skip this let
    // OpenFile create one below TMPDIR.
    void UseWorkFolder(const std::string& path) { CPartNames::Instance().workFolder = path; }
    const std::string& WorkFolder() const { return CPartNames::Instance().workFolder; }

    // One page, as the file iterator writes it, so word/document.xml exists;
    // what the page holds is the body writer's concern.
    static void WriteOnePage(CDocxWriteExtract& writer) {
        // A 612 by 792 point page, which is US Letter size.
        nsVHPDF::TFmtPage page;
        page.box.width = 612;
        page.box.height = 792;
        CDocumentState::Instance().ResetPage();
        // Marks the page as the final one; the check for </w:document> in word/document.xml runs
        // on packages written this way.
        CDocumentState::Instance().lastPage = true;
        writer.DocumentWriter().WritePage(&page);
    }

    TempFolder m_tmp;
};

TEST_F(PackageTest, DefaultWorkFolderIsPrivateAndTheClosedPackageIsComplete) {
    fs::create_directory(m_tmp / "out");
    std::string output = m_tmp / "out/result.docx";
    {
        // The inner scope destroys the writer before the archive is read.
        CDocxWriteExtract writer;
        {
            // TMPDIR is overridden only for the OpenFile call, so it decides where the working
            // folder is created and nothing else.
            ScopedEnv tmpdir("TMPDIR", m_tmp.Path());
            EXPECT_EQ(writer.OpenFile(U16(output)), 1);
        }

        const std::string work = WorkFolder();
        // rfind with position 0 is a starts-with test: the folder must begin with m_tmp/tpk_.
        EXPECT_EQ(work.rfind(m_tmp / "tpk_", 0), 0u) << work;
        struct stat st {};
        ASSERT_EQ(stat(work.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << "the working folder is private";
        for (const auto& sub : kTree) EXPECT_TRUE(IsFolder(work + "/" + sub)) << sub;
        // Seven relationships are registered by the time the open returns.
        EXPECT_EQ(CRelationshipRegistry::Instance().entries.size(), 7u);

        WriteOnePage(writer);
        writer.CloseFile();
        EXPECT_TRUE(writer.Creator().Done());
        EXPECT_FALSE(fs::exists(work)) << "the working folder is removed at close";
    }

    auto entries = ReadZip(output);
    EXPECT_EQ(SortedNames(entries), kPackageEntries);
    for (const auto& e : entries) {
        // Folder entries end in '/' and are stored (method 0), while files are deflated.
        bool folder = e.name.back() == '/';
        EXPECT_EQ(e.method, folder ? 0 : Z_DEFLATED) << e.name;
        // The year check shows that entry dates come from the clock rather than a zeroed date.
        EXPECT_GE(e.year, 2024u) << e.name << ": the entry carries the current date";
        if (e.name == "[Content_Types].xml") {
            // Content types and styles must match their golden files byte for byte; for
            // document.xml only the closing tag is checked.
            EXPECT_EQ(FirstDifference(e.data, ReadBytes(GoldenPath("content_types.xml"))), "");
        } else if (e.name == "word/styles.xml") {
            EXPECT_EQ(FirstDifference(e.data, ReadBytes(GoldenPath("styles.xml"))), "");
        } else if (e.name == "word/document.xml") {
            EXPECT_NE(e.data.find("</w:document>"), std::string::npos);
        }
    }
    // Every internal relationship of the main document resolves to an entry.
    auto names = SortedNames(entries);
    for (const auto& e : entries) {
        if (e.name != "word/_rels/document.xml.rels") continue;
        // The match only succeeds when " />" follows the target directly, that is, for targets
        // with no TargetMode after them. These are the internal ones, and their paths are relative
        // to word/.
        std::regex internal("Target=\"([^\"]+)\" />");
        // binary_search relies on names being sorted, which SortedNames provides.
        for (auto it = std::sregex_iterator(e.data.begin(), e.data.end(), internal); it != std::sregex_iterator(); ++it)
            EXPECT_TRUE(std::binary_search(names.begin(), names.end(), "word/" + (*it)[1].str())) << (*it)[1];
    }
    EXPECT_EQ(FolderListing(m_tmp / "out"), std::vector<std::string>{"result.docx"}) << "no temporary left over";
    struct stat st {};
    ASSERT_EQ(stat(output.c_str(), &st), 0);
    // The mask 0044 tests the group and other read bits, at least one of which must be set.
    EXPECT_NE(st.st_mode & 0044, 0u) << "the package is not left with the private mode of a temporary file";
}

// With the separator doubled where parts are joined to the folder, the package still gets every
// entry and the folder is still removed.
TEST_F(PackageTest, WorkFolderWithTrailingSeparatorGivesValidPartPaths) {
    UseWorkFolder(m_tmp / "work/");
    std::string output = m_tmp / "a.docx";
    CDocxWriteExtract writer;
    ASSERT_EQ(writer.OpenFile(U16(output)), 1);
    WriteOnePage(writer);
    writer.CloseFile();
    EXPECT_EQ(SortedNames(ReadZip(output)), kPackageEntries);
    EXPECT_FALSE(fs::exists(m_tmp / "work"));
}

// A tree that already exists does not count as a failure: the open still returns 1.
TEST_F(PackageTest, ExistingTreeIsAccepted) {
    for (const auto& sub : kTree) fs::create_directories(m_tmp / ("work/" + sub));
    UseWorkFolder(m_tmp / "work");
    CDocxWriteExtract writer;
    EXPECT_EQ(writer.OpenFile(U16(m_tmp / "a.docx")), 1);
}

// A regular file named word blocks the tree. OpenFile then returns 0 rather than -1 and logs the
// tree error, and close still removes the working folder.
TEST_F(PackageTest, FileInTheWayFailsTheTreeButKeepsTheDocumentOpen) {
    fs::create_directory(m_tmp / "work");
    WriteBytes(m_tmp / "work/word", "x");
    UseWorkFolder(m_tmp / "work");
    LogCapture log;
    CDocxWriteExtract writer;
    EXPECT_EQ(writer.OpenFile(U16(m_tmp / "a.docx")), 0);
    EXPECT_NE(log.Lines().find(kTreeErrorLine), std::string::npos) << log.Lines();
    writer.CloseFile();
    EXPECT_FALSE(fs::exists(m_tmp / "work"));
}

// TMPDIR pointing at a missing folder means no working folder can be made. The open returns -1,
// the work folder name stays empty and the open error is logged; an empty output path also gives
// -1.
TEST_F(PackageTest, NoWorkFolderObtainableFailsTheOpen) {
    LogCapture log;
    CDocxWriteExtract writer;
    {
        ScopedEnv tmpdir("TMPDIR", m_tmp / "missing");
        EXPECT_EQ(writer.OpenFile(U16(m_tmp / "a.docx")), -1);
    }
    EXPECT_EQ(WorkFolder(), "");
    EXPECT_NE(log.Lines().find(kOpenErrorLine), std::string::npos) << log.Lines();
    EXPECT_EQ(writer.OpenFile(u""), -1) << "empty output path";
    writer.CloseFile();
    EXPECT_FALSE(fs::exists(m_tmp / "a.docx")) << "closing a failed open writes nothing";
}

// The output is deleted between the two closes; if the second close assembled again, the file
// would reappear.
TEST_F(PackageTest, ClosingTwiceAssemblesOnce) {
    UseWorkFolder(m_tmp / "work");
    std::string output = m_tmp / "a.docx";
    CDocxWriteExtract writer;
    ASSERT_EQ(writer.OpenFile(U16(output)), 1);
    writer.CloseFile();
    ASSERT_TRUE(fs::exists(output));
    fs::remove(output);
    writer.CloseFile();
    EXPECT_FALSE(fs::exists(output)) << "the second close packs nothing";
}

// No file is written to word/media, and the archive still lists the folder itself.
TEST_F(PackageTest, EmptyMediaFolderIsAFolderEntry) {
    UseWorkFolder(m_tmp / "work");
    std::string output = m_tmp / "a.docx";
    CDocxWriteExtract writer;
    ASSERT_EQ(writer.OpenFile(U16(output)), 1);
    writer.CloseFile();
    auto names = SortedNames(ReadZip(output));
    EXPECT_NE(std::find(names.begin(), names.end(), "word/media/"), names.end());
}

TEST_F(PackageTest, MediaFilesAndNestedFoldersArePacked) {
    UseWorkFolder(m_tmp / "work");
    std::string output = m_tmp / "a.docx";
    CDocxWriteExtract writer;
    ASSERT_EQ(writer.OpenFile(U16(output)), 1);
    std::string image(100000, '\0');
    // The pattern is neither zero nor a short repeat, so both deflate and the round trip get
    // exercised. For example, i = 1 gives 7919 >> 3 = 989, whose low byte is 221.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 7919) >> 3);
    // Written straight into the working tree between open and close; the packing step takes
    // whatever the media folder holds at close.
    WriteBytes(WorkFolder() + "/word/media/image1.png", image);
    writer.CloseFile();
    for (const auto& e : ReadZip(output)) {
        if (e.name == "word/media/image1.png") {
            EXPECT_EQ(e.data, image);
            return;
        }
    }
    ADD_FAILURE() << "media file missing";
}

// Removing word/theme after the open makes theme1.xml impossible to write. Close returns false,
// writes no output, still removes the working folder, and logs the full path of the part.
TEST_F(PackageTest, PartThatCannotBeWrittenFailsThePackageAndLeavesNothing) {
    UseWorkFolder(m_tmp / "work");
    std::string output = m_tmp / "a.docx";
    LogCapture log;
    CDocxWriteExtract writer;
    ASSERT_EQ(writer.OpenFile(U16(output)), 1);
    const std::string work = WorkFolder();
    fs::remove(work + "/word/theme");
    EXPECT_FALSE(writer.CloseFile());
    EXPECT_FALSE(fs::exists(output)) << "a package without its theme is no result";
    EXPECT_FALSE(fs::exists(work));
    EXPECT_NE(log.Lines().find("Create part error: " + work + "/word/theme/theme1.xml"), std::string::npos)
        << log.Lines();
}

struct BadOutputRow {
    const char* name;
    // Builds the bad situation inside a fresh TempFolder and returns the output path to use.
    std::function<std::string(const TempFolder&)> prepare;  // returns the output path
};

TEST_F(PackageTest, BadOutputLeavesNoPartialPackageAndIsLogged) {
    const BadOutputRow rows[] = {
        {"folder missing", [](const TempFolder& t) { return t / "missing/out.docx"; }},
        {"path below a regular file",
         [](const TempFolder& t) {
             WriteBytes(t / "plain", "x");
             return t / "plain/out.docx";
         }},
        {"output is an existing folder",
         [](const TempFolder& t) {
             fs::create_directory(t / "taken.docx");
             WriteBytes(t / "taken.docx/keep", "kept");
             return t / "taken.docx";
         }},
    };
    // Each row gets its own output folder, while the working folder stays under m_tmp. The listing
    // is taken after prepare so that only new entries count, and the records are reset by hand
    // because the fixture's SetUp runs once for all rows.
    for (const auto& row : rows) {
        TempFolder t;
        std::string output = row.prepare(t);
        auto before = FolderListing(t.Path());
        ResetPackageRecords();
        UseWorkFolder(m_tmp / "work");
        LogCapture log;
        {
            CDocxWriteExtract writer;
            // The open still succeeds; the bad output only shows when the package is zipped at
            // close, which the ZipPackage log check below expects.
            ASSERT_EQ(writer.OpenFile(U16(output)), 1) << row.name;
            WriteOnePage(writer);
            writer.CloseFile();
        }
        // is_regular_file rather than exists, because in the folder case the path already exists
        // as a folder and must stay one.
        EXPECT_FALSE(fs::is_regular_file(output)) << row.name;
        EXPECT_EQ(FolderListing(t.Path()), before) << row.name << ": nothing new beside the output";
        EXPECT_FALSE(fs::exists(m_tmp / "work")) << row.name << ": the working folder is still removed";
        EXPECT_NE(log.Lines().find("ERROR:      \tnsDOCX::CDocxCreator::ZipPackage : "), std::string::npos)
            << row.name << "\n" << log.Lines();
    }
}

TEST_F(PackageTest, ExistingOutputIsReplacedWhole) {
    std::string output = m_tmp / "a.docx";
    // The old content is longer than nothing, so a result that only overwrote the start of the
    // file would not read as a clean archive.
    WriteBytes(output, "an older file that is longer than nothing");
    chmod(output.c_str(), 0640);
    UseWorkFolder(m_tmp / "work");
    CDocxWriteExtract writer;
    ASSERT_EQ(writer.OpenFile(U16(output)), 1);
    WriteOnePage(writer);
    writer.CloseFile();
    EXPECT_EQ(SortedNames(ReadZip(output)), kPackageEntries);
    struct stat st {};
    ASSERT_EQ(stat(output.c_str(), &st), 0);
    // The replaced file keeps its 0640 mode rather than taking the mode of the new file.
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file's mode is kept";
}

struct ZipResultRow {
    const char* name;
    std::string folder;
    std::string output;
    int32_t result;
};

// An empty folder or output gives -1, operating-system failures give the matching errno value, and
// success gives 0; only the success row leaves a.zip behind.
TEST(ZipFolder, ResultCodes) {
    TempFolder t;
    fs::create_directories(t / "tree/empty");
    WriteBytes(t / "tree/file.txt", "text");
    WriteBytes(t / "plain", "x");
    fs::create_directory(t / "taken.zip");
    const ZipResultRow rows[] = {
        {"no folder", "", t / "a.zip", -1},
        {"no output", t / "tree", "", -1},
        {"output folder missing", t / "tree", t / "missing/a.zip", ENOENT},
        {"output below a file", t / "tree", t / "plain/a.zip", ENOTDIR},
        {"output is a folder", t / "tree", t / "taken.zip", EISDIR},
        {"success", t / "tree", t / "a.zip", 0},
    };
    for (const auto& row : rows) EXPECT_EQ(ZipFolder(row.folder, row.output), row.result) << row.name;
    // Entry names are relative to the zipped folder, and the empty subfolder appears as "empty/".
    EXPECT_EQ(SortedNames(ReadZip(t / "a.zip")), (std::vector<std::string>{"empty/", "file.txt"}));
}

struct MakeFolderRow {
    const char* name;
    std::function<std::string(const TempFolder&)> prepare;
    bool made;
};

TEST(Folders, MakeFolder) {
    // An existing folder counts as made; a regular file or a missing parent gives false, so
    // MakeFolder creates one level only.
    const MakeFolderRow rows[] = {
        {"empty path", [](const TempFolder&) { return std::string(); }, false},
        {"new folder", [](const TempFolder& t) { return t / "new"; }, true},
        {"existing folder", [](const TempFolder& t) { return t.Path(); }, true},
        {"existing file",
         [](const TempFolder& t) {
             WriteBytes(t / "f", "x");
             return t / "f";
         },
         false},
        {"missing parent", [](const TempFolder& t) { return t / "a/b"; }, false},
    };
    for (const auto& row : rows) {
        TempFolder t;
        std::string path = row.prepare(t);
        EXPECT_EQ(MakeFolder(path), row.made) << row.name;
        if (row.made) {
            EXPECT_TRUE(IsFolder(path)) << row.name;
        }
    }
}

// The read-only file inside the 0500 folder must still go. The link to outside is removed without
// touching its target, and empty, "/" and "//" are refused.
TEST(Folders, RemoveFolderDeletesTheTreeButNeverFollowsLinks) {
    TempFolder t;
    fs::create_directories(t / "outside");
    WriteBytes(t / "outside/precious", "keep");
    fs::create_directories(t / "work/sub/locked");
    WriteBytes(t / "work/sub/locked/file", "x");
    chmod((t / "work/sub/locked/file").c_str(), 0400);
    chmod((t / "work/sub/locked").c_str(), 0500);
    fs::create_directory_symlink(t / "outside", t / "work/link");
    EXPECT_TRUE(RemoveFolder(t / "work/"));
    EXPECT_FALSE(fs::exists(t / "work"));
    EXPECT_EQ(ReadBytes(t / "outside/precious"), "keep");
    EXPECT_FALSE(RemoveFolder(""));
    EXPECT_FALSE(RemoveFolder("/"));
    EXPECT_FALSE(RemoveFolder("//"));
    // A folder that is already absent counts as removed.
    EXPECT_TRUE(RemoveFolder(t / "absent")) << "nothing left of a missing folder";
}

}  // namespace
