// Target names: beside the source or in a folder, never an existing name.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "DriverTestSupport.h"
#include "convert/TargetPath.h"

namespace {

// Creates an empty file so that its name counts as taken. ASSERT_TRUE in a void helper returns
// only from the helper, and the calling test carries on.
void Touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

TEST(TargetPathTest, AppendsTheFirstFreeNumber) {
    QTemporaryDir dir;
    const QString d = dir.path() + u'/';
    Touch(d + "a.pdf");
    // Only the source exists, so the plain name with the new extension is still free.
    EXPECT_EQ(AssignTargetPath(d + "a.pdf", {}, ".docx", false), d + "a.docx");
    Touch(d + "a.docx");
    Touch(d + "a(1).docx");
    // With a.docx and a(1).docx taken, the first free number is 2. The number goes in parentheses
    // between the base name and the extension.
    EXPECT_EQ(AssignTargetPath(d + "a.pdf", {}, ".docx", false), d + "a(2).docx");
    // The flag without a folder keeps the source's folder.
    EXPECT_EQ(AssignTargetPath(d + "a.pdf", "  ", ".docx", true), d + "a(2).docx");
}

TEST(TargetPathTest, CustomFolderTakesTheSourceName) {
    QTemporaryDir dir;
    const QString out = dir.path() + "/out";
    // Only the last extension is replaced, so "Report.final" is kept. The target is placed in the
    // given folder, not in the source's folder.
    EXPECT_EQ(AssignTargetPath("/some/where/Report.final.pdf", out, ".txt", true), out + "/Report.final.txt");
    // A trailing slash on the folder does not double the separator.
    EXPECT_EQ(AssignTargetPath("/some/where/Report.pdf", out + "/", ".docx", true), out + "/Report.docx");
    // Without the flag the folder is ignored.
    EXPECT_EQ(AssignTargetPath("/some/where/Report.pdf", out, ".docx", false), "/some/where/Report.docx");
}

TEST(TargetPathTest, HtmlGetsAFolderOfItsOwn) {
    QTemporaryDir dir;
    const QString d = dir.path() + u'/';
    // An ".html" target is index.html inside a folder named after the source's base name.
    EXPECT_EQ(AssignTargetPath(d + "a.pdf", {}, ".html", false), d + "a/index.html");
    ASSERT_TRUE(QDir().mkpath(d + "a"));
    // Once folder "a" exists, the folder is numbered rather than the page, which gives
    // a(1)/index.html.
    EXPECT_EQ(AssignTargetPath(d + "a.pdf", {}, ".html", false), d + "a(1)/index.html");
    // Spaces before the extension are trimmed from the folder name.
    EXPECT_EQ(AssignTargetPath(d + "b .pdf", {}, ".html", false), d + "b/index.html");
}

TEST(TargetPathTest, ImagesGetAFolder) {
    QTemporaryDir dir;
    const QString d = dir.path() + u'/';
    // An ".img" target is the folder itself, with no file name inside it.
    EXPECT_EQ(AssignTargetPath(d + "a.pdf", {}, ".img", false), d + "a");
    ASSERT_TRUE(QDir().mkpath(d + "a"));
    EXPECT_EQ(AssignTargetPath(d + "a.pdf", {}, ".img", false), d + "a(1)");
}

// A folder of one format is not the result of another: a picture folder
// holds no page, a page folder no pictures named after it.
TEST(TargetPathTest, ResultsAreRecognisedByFormat) {
    QTemporaryDir dir;
    const QString d = dir.path() + u'/';
    ASSERT_TRUE(QDir().mkpath(d + "a"));
    // TargetExists counts the existing folder as occupying the page target even though index.html
    // is missing. ResultExists needs the page itself.
    EXPECT_TRUE(TargetExists(d + "a/index.html", ".html"));
    EXPECT_FALSE(ResultExists(d + "a/index.html", ".html"));
    EXPECT_FALSE(ResultExists(d + "a", ".img"));
    Touch(d + "a/a_1.png");
    // An empty folder is no image result. With a_1.png inside, it counts as one.
    EXPECT_TRUE(ResultExists(d + "a", ".img"));
    Touch(d + "a/index.html");
    EXPECT_TRUE(ResultExists(d + "a/index.html", ".html"));
    // For a single-file format, a result exists only when the file itself exists.
    EXPECT_FALSE(ResultExists(d + "a.docx", ".docx"));
    Touch(d + "a.docx");
    EXPECT_TRUE(ResultExists(d + "a.docx", ".docx"));
}

TEST(TargetPathTest, TwoSourcesOfOneNameGetTwoTargets) {
    PrepareDriverTests();
    QTemporaryDir dir;
    TDokumoProj job(ffPdf, ffWord);
    // Three sources share one base name in different folders, one with an upper-case extension,
    // and all go into one folder.
    for (const char* source : {"/x/a.pdf", "/y/a.pdf", "/z/a.PDF"}) job.Files()->NewFile()->SetSource(source);
    // None of the targets exists on disk, yet they are numbered in list order. A name already
    // given to an earlier file of the job therefore counts as taken.
    AssignTargets(job, dir.path(), true, true);
    EXPECT_EQ(job.Files()->Item(0)->OutFile(), dir.path() + "/a.docx");
    EXPECT_EQ(job.Files()->Item(1)->OutFile(), dir.path() + "/a(1).docx");
    EXPECT_EQ(job.Files()->Item(2)->OutFile(), dir.path() + "/a(2).docx");
}

TEST(TargetPathTest, FinishedFilesKeepAnExistingTarget) {
    PrepareDriverTests();
    QTemporaryDir dir;
    const QString d = dir.path() + u'/';
    TDokumoProj job(ffPdf, ffWord);
    TFileInfo* kept = job.Files()->NewFile();
    kept->SetSource(d + "kept.pdf");
    kept->SetOutFile(d + "kept-result.docx");
    Touch(d + "kept-result.docx");
    kept->SetFileStatus(fsFinish);
    TFileInfo* gone = job.Files()->NewFile();
    gone->SetSource(d + "gone.pdf");
    gone->SetOutFile(d + "gone-result.docx");  // no longer on disk
    gone->SetFileStatus(fsFinish);

    // With the last flag false, a finished file whose target still exists keeps both its target
    // and its status. One whose target is gone gets a fresh name beside its source and returns to
    // fsNew.
    AssignTargets(job, {}, false, false);
    EXPECT_EQ(kept->OutFile(), d + "kept-result.docx");
    EXPECT_EQ(kept->FileStatus(), fsFinish);
    EXPECT_EQ(gone->OutFile(), d + "gone.docx");
    EXPECT_EQ(gone->FileStatus(), fsNew);

    AssignTargets(job, {}, false, true);  // redo all
    // kept.docx is free, so the new name carries no number.
    EXPECT_EQ(kept->OutFile(), d + "kept.docx");
    EXPECT_EQ(kept->FileStatus(), fsNew);
}

}  // namespace
