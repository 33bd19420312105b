// EPUB output through the driver and the real engine: books that the
// reference checker accepts, chapters from the outline, the EPUB settings.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

#include "DriverTestSupport.h"

namespace {

// The text of the member `name` of the book.
QString Member(const QString& book, const QString& name) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {"-p", book, name});
    unzip.waitForFinished(60000);
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

QStringList Members(const QString& book) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {"-Z1", book});
    unzip.waitForFinished(60000);
    return QString::fromUtf8(unzip.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// epubcheck's report; empty when the book passes without errors or warnings.
QString CheckBook(const QString& book) {
    QProcess check;
    check.start(QStringLiteral("java"), {"-jar", "/usr/share/java/epubcheck.jar", "-q", book});
    if (!check.waitForFinished(180000)) return QStringLiteral("epubcheck did not finish");
    const QString report = QString::fromUtf8(check.readAllStandardOutput() + check.readAllStandardError()).trimmed();
    return check.exitCode() == 0 && report.isEmpty() ? QString() : report;
}

class EpubOutputTest : public ::testing::Test {
protected:
    void SetUp() override { PrepareDriverTests(); }

    QString Convert(const char* source, const std::function<void(TPDFtoEPUBSetting&)>& adjust) {
        TTestJob test = MakeJob(ffEpub, {CorpusFile(source)}, m_out.path());
        adjust(*test.job->EpubSetting());
        EXPECT_TRUE(RunToEnd(test));
        TFileInfo* file = test.job->Files()->Item(0);
        EXPECT_EQ(file->FileStatus(), fsFinish);
        return file->OutFile();
    }

    QTemporaryDir m_out;
};

// A manual with an outline (some of its destinations damaged): a chapter
// per top-level entry, the document information, the first page as the
// cover, and a book the checker accepts.
TEST_F(EpubOutputTest, ManualWithOutline) {
    const QString book = Convert("prose-texinfo-manual-r-admin.pdf", [](TPDFtoEPUBSetting&) {});
    ASSERT_TRUE(QFileInfo(book).isFile());
    EXPECT_EQ(CheckBook(book), QString());
    const QStringList members = Members(book);
    ASSERT_FALSE(members.isEmpty());
    EXPECT_EQ(members.first(), QStringLiteral("mimetype"));
    EXPECT_TRUE(members.contains("OEBPS/toc.ncx"));
    EXPECT_TRUE(members.contains("OEBPS/images/cover.jpg"));
    const QString nav = Member(book, "OEBPS/nav.xhtml");
    EXPECT_TRUE(nav.contains(">1 Obtaining R</a>"));
    EXPECT_TRUE(nav.contains(">2 Installing R under Unix-alikes</a>"));
    EXPECT_FALSE(nav.contains("Getting and unpacking the sources")) << "only top-level entries start chapters";
    const int chapters = static_cast<int>(members.filter(QRegularExpression("^OEBPS/chapter-\\d+\\.xhtml$")).size());
    EXPECT_EQ(nav.count("<li>"), chapters);
    EXPECT_GE(chapters, 3);
    // Each page is in exactly one chapter.
    QString all;
    for (int i = 1; i <= chapters; ++i) all += Member(book, QStringLiteral("OEBPS/chapter-%1.xhtml").arg(i));
    for (int page = 1; page <= 12; ++page)
        EXPECT_EQ(all.count(QStringLiteral("id=\"page-%1\"").arg(page)), 1) << page;
    EXPECT_TRUE(Member(book, "OEBPS/content.opf").contains("<dc:title>"));
}

// Scanned pages are read: their text in a valid book, without the scans.
TEST_F(EpubOutputTest, ScannedPagesMakeAValidBookOfTheirText) {
    const QString book = Convert("scanned-rasterized-manual-150dpi-gray.pdf", [](TPDFtoEPUBSetting&) {});
    EXPECT_EQ(CheckBook(book), QString());
    const QString chapter = Member(book, "OEBPS/chapter-1.xhtml");
    EXPECT_EQ(chapter.count("<img src=\"images/p"), 0);
    EXPECT_TRUE(chapter.contains("Acknowledgements"));
    EXPECT_TRUE(chapter.contains("relational"));
}

// Image-only pages, a chosen cover, one text colour and a background; a
// cover that is not a picture falls back to the first page.
TEST_F(EpubOutputTest, SettingsShapeTheBook) {
    const QString cover = m_out.filePath("cover.png");
    {
        // A 1 x 1 PNG.
        static const unsigned char png[] = {
            0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
            0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00,
            0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05,
            0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42,
            0x60, 0x82};
        QFile file(cover);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(png), sizeof png);
    }
    const QString pictured = Convert("mixed-page-sizes-letter-landscape-envelope.pdf", [&](TPDFtoEPUBSetting& s) {
        s.SetBothTextAndImage(true);  // "Each page as an image"
        s.SetBookCover(true);
        s.SetImagePath(cover);
    });
    EXPECT_EQ(CheckBook(pictured), QString());
    const QStringList members = Members(pictured);
    EXPECT_TRUE(members.contains("OEBPS/images/cover.png"));
    EXPECT_EQ(members.filter(QRegularExpression("^OEBPS/images/page-\\d\\.jpg$")).size(), 3);
    EXPECT_FALSE(Member(pictured, "OEBPS/chapter-1.xhtml").contains("<span"));

    const QString notAPicture = m_out.filePath("notes.txt");
    QFile(notAPicture).open(QIODevice::WriteOnly);
    const QString coloured = Convert("links-url-mailto-internal.pdf", [&](TPDFtoEPUBSetting& s) {
        s.SetBookCover(true);
        s.SetImagePath(notAPicture);
        s.SetTextColorIsCustom(true);
        s.SetTextColor(0x00204080);  // platform order: blue, green, red
        s.SetBackColor(0x00F0F0FF);
        s.SetGenLink(true);
    });
    EXPECT_EQ(CheckBook(coloured), QString());
    EXPECT_TRUE(Members(coloured).contains("OEBPS/images/cover.jpg")) << "the first page is the cover";
    const QString css = Member(coloured, "OEBPS/style.css");
    EXPECT_TRUE(css.contains("background-color:#fff0f0;color:#804020")) << css.toStdString();
    const QString text = Member(coloured, "OEBPS/chapter-2.xhtml");
    EXPECT_FALSE(text.contains(";color:#")) << "one colour for all text";
    EXPECT_TRUE(text.contains("<a href=\"https://")) << "links on";
}

// A three-page PDF whose outline runs in circles: the second entry's next
// is the first again and its first child is itself; the third entry points
// at an object that is no page.
QString WriteLoopingOutlinePdf(const QString& path) {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R >>",
        "<< /Type /Pages /Kids [7 0 R 8 0 R 9 0 R] /Count 3 >>",
        "<< /Type /Outlines /First 4 0 R /Last 6 0 R /Count 3 >>",
        "<< /Title (Chapter one) /Parent 3 0 R /Next 5 0 R /Dest [7 0 R /Fit] >>",
        "<< /Title (Chapter two) /Parent 3 0 R /Prev 4 0 R /Next 4 0 R /First 5 0 R /Last 5 0 R /Count 1 "
        "/Dest [8 0 R /Fit] >>",
        "<< /Title (Chapter three) /Parent 3 0 R /Prev 5 0 R /Dest [3 0 R /Fit] >>",
    };
    for (int page = 0; page < 3; ++page)
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                          std::to_string(11 + page) + " 0 R /Resources << /Font << /F1 10 0 R >> >> >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int page = 1; page <= 3; ++page) {
        const std::string text = "BT /F1 12 Tf 72 720 Td (Page " + std::to_string(page) + " of a looping book) Tj ET";
        objects.push_back("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
    }
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(pdf.data(), static_cast<qint64>(pdf.size()));
    return path;
}

// An outline with loops and a destination that is no page still makes a
// book the checker accepts, each page in it once.
TEST_F(EpubOutputTest, OutlineWithLoopsAndBadDestinations) {
    const QString source = WriteLoopingOutlinePdf(m_out.filePath("looping.pdf"));
    ASSERT_FALSE(source.isEmpty());
    TTestJob test = MakeJob(ffEpub, {source}, m_out.path());
    ASSERT_TRUE(RunToEnd(test));
    TFileInfo* file = test.job->Files()->Item(0);
    ASSERT_EQ(file->FileStatus(), fsFinish);
    const QString book = file->OutFile();
    EXPECT_EQ(CheckBook(book), QString());
    const QStringList members = Members(book);
    const int chapters = static_cast<int>(members.filter(QRegularExpression("^OEBPS/chapter-\\d+\\.xhtml$")).size());
    ASSERT_GE(chapters, 1);
    QString all;
    for (int i = 1; i <= chapters; ++i) all += Member(book, QStringLiteral("OEBPS/chapter-%1.xhtml").arg(i));
    for (int page = 1; page <= 3; ++page) {
        EXPECT_EQ(all.count(QStringLiteral("id=\"page-%1\"").arg(page)), 1) << page;
        EXPECT_TRUE(all.contains(QStringLiteral("Page %1 of a looping book").arg(page))) << page;
    }
    // The reader refuses the looping outline: the book is cut every ten
    // pages instead, its one chapter named by the pages it holds.
    const QString nav = Member(book, "OEBPS/nav.xhtml");
    EXPECT_EQ(nav.count("<li>"), 1) << nav.toStdString();
    EXPECT_TRUE(nav.contains(">Pages 1-3</a>")) << nav.toStdString();
}

}  // namespace
