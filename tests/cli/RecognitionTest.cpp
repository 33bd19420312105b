// Text recognition of scanned pages, end to end: image-only PDFs made at
// test time from a born-digital page, and the corpus's own scans, through
// dokumo-convert to DOCX.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "ToolRunner.h"

namespace {

const QString kCorpus = QStringLiteral(DOKUMO_CORPUS);
const QString kScript = QStringLiteral(DOKUMO_TEST_DATA "/support/scan_fixture.py");
// Plain prose with code and quotes, two pages.
const QString kProse = kCorpus + QStringLiteral("/prose-texinfo-manual-r-admin.pdf");

QString RunPython(const QStringList& args) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), QStringList{kScript} + args);
    if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        ADD_FAILURE() << "scan_fixture.py " << args.join(u' ').toStdString() << ": "
                      << python.readAllStandardError().toStdString();
        return QString();
    }
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

struct TScore {
    double f1 = 0, order = 0;
    int referenceWords = 0, words = 0, pages = 0;
};

TScore Score(const QString& pages, const QString& docx) {
    const QStringList parts = RunPython({"score", kProse, pages, docx}).split(u' ');
    TScore s;
    if (parts.size() != 5) return s;
    s.f1 = parts[0].toDouble(), s.order = parts[1].toDouble();
    s.referenceWords = parts[2].toInt(), s.words = parts[3].toInt(), s.pages = parts[4].toInt();
    return s;
}

// The words and pictures of a DOCX: its text through python-docx, its
// pictures as the media parts.
struct TDocxContent {
    int words = 0;
    int pictures = 0;
};

TDocxContent ReadDocx(const QString& docx) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {"-c",
                  "import docx, re, sys, zipfile\n"
                  "d = docx.Document(sys.argv[1])\n"
                  "text = ' '.join(p.text for p in d.paragraphs)\n"
                  "for t in d.tables:\n"
                  "    text += ' '.join(c.text for r in t.rows for c in r.cells)\n"
                  "media = [n for n in zipfile.ZipFile(sys.argv[1]).namelist()\n"
                  "         if n.startswith('word/media/') and not n.endswith('/')]\n"
                  "print(len(re.findall(r'\\w+', text)), len(media))\n",
                  docx});
    TDocxContent content;
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "cannot read " << docx.toStdString();
        return content;
    }
    const QStringList parts = QString::fromUtf8(python.readAllStandardOutput()).trimmed().split(u' ');
    if (parts.size() == 2) content.words = parts[0].toInt(), content.pictures = parts[1].toInt();
    return content;
}

class RecognitionTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    TToolRunner m_runner;
    int m_runs = 0;

    // Converts `pdf` to DOCX in a folder of its own; the result's path, empty
    // when the run failed.
    QString Convert(const QString& pdf, const QStringList& options = {}) {
        const QString out = m_dir.filePath(QStringLiteral("out-%1-%2").arg(QFileInfo(pdf).completeBaseName()).arg(++m_runs));
        const TToolResult run =
            m_runner.Run(ConverterPath(), QStringList{"--quiet", "--out", out} + options + QStringList{pdf});
        EXPECT_EQ(run.ExitStatus, 0) << run.Err.toStdString();
        const QString docx = out + u'/' + QFileInfo(pdf).completeBaseName() + QStringLiteral(".docx");
        return QFileInfo(docx).isFile() ? docx : QString();
    }
};

struct TScanCase {
    const char* name;
    const char* pages;
    int dpi;
    int rotate;    // degrees the picture is stored turned; the page turns it back
    double skew;   // degrees the picture is slanted
    double minF1;
};

// The page's own words come back, in their order, on as many pages.
TEST_F(RecognitionTest, ScansOfAProsePageReadBackAsItsText) {
    const TScanCase cases[] = {
        {"300dpi", "9,10", 300, 0, 0, 0.97},
        {"150dpi", "9", 150, 0, 0, 0.93},
        {"rotated", "9", 300, 90, 0, 0.97},
        {"skewed", "9", 300, 0, 2, 0.97},
    };
    for (const TScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString scan = m_dir.filePath(QStringLiteral("scan-%1.pdf").arg(QLatin1String(c.name)));
        RunPython({"make", kProse, c.pages, QString::number(c.dpi), QString::number(c.rotate),
                   QString::number(c.skew), scan});
        const QString docx = Convert(scan);
        ASSERT_FALSE(docx.isEmpty());
        const TScore score = Score(QLatin1String(c.pages), docx);
        EXPECT_GE(score.f1, c.minF1) << score.words << " words read of " << score.referenceWords;
        EXPECT_GE(score.order, 0.95);
        EXPECT_EQ(score.pages, static_cast<int>(QString::fromLatin1(c.pages).count(u',')) + 1);
        // Text only: the scan is not kept behind it.
        EXPECT_EQ(ReadDocx(docx).pictures, 0);
    }
}

// The same scan with recognition off stays one picture a page, without text.
TEST_F(RecognitionTest, OffKeepsTheScanAsAPicture) {
    const QString scan = m_dir.filePath(QStringLiteral("scan.pdf"));
    RunPython({"make", kProse, "9", "150", "0", "0", scan});
    const TDocxContent content = ReadDocx(Convert(scan, {"--ocr", "off"}));
    EXPECT_EQ(content.words, 0);
    EXPECT_EQ(content.pictures, 1);
}

// A born-digital page keeps its own text unless recognition is forced on,
// which reads the page as drawn.
TEST_F(RecognitionTest, BornDigitalPagesKeepTheirOwnTextUnlessForced) {
    const TScore automatic = Score("9", Convert(kProse, {"--pages", "9"}));
    const TScore off = Score("9", Convert(kProse, {"--pages", "9", "--ocr", "off"}));
    EXPECT_GT(off.words, 400);
    EXPECT_EQ(automatic.words, off.words);
    EXPECT_EQ(automatic.f1, off.f1);
    const TScore forced = Score("9", Convert(kProse, {"--pages", "9", "--ocr", "on"}));
    EXPECT_GE(forced.f1, 0.97);
}

// A page that is one mostly dark picture with a few words on it (a book's
// cover) is no scan: automatic recognition leaves it the picture it is, and
// the summary notes nothing lost.
TEST_F(RecognitionTest, DarkCoverPictureStaysAPicture) {
    const QString out = m_dir.filePath(QStringLiteral("cover"));
    const TToolResult run = m_runner.Run(
        ConverterPath(), {"--pages", "1", "--out", out, kCorpus + QStringLiteral("/manypages-book-free-culture.pdf")});
    ASSERT_EQ(run.ExitStatus, 0) << run.Err.toStdString();
    EXPECT_FALSE(run.Out.contains(QStringLiteral("left out"))) << run.Out.toStdString();
    const TDocxContent content = ReadDocx(out + QStringLiteral("/manypages-book-free-culture.docx"));
    EXPECT_EQ(content.words, 0);
    EXPECT_GE(content.pictures, 1);
}

struct TCorpusScan {
    const char* file;
    const char* languages;
    int minWords;  // well above what a stray layer or noise gives
};

// The corpus's scans without a text layer convert with their text read.
// Ruled forms keep their photos and stamps as pictures; prose pages need
// none. (A scan that carries its own recognised layer keeps that one.)
TEST_F(RecognitionTest, CorpusScansConvertWithRecognisedText) {
    const TCorpusScan cases[] = {
        {"scanned-rasterized-manual-150dpi-gray.pdf", "eng", 4 * 250},
        {"scanned-russian-form.pdf", "rus+eng", 2 * 200},
    };
    for (const TCorpusScan& c : cases) {
        SCOPED_TRACE(c.file);
        const QString docx = Convert(kCorpus + u'/' + QLatin1String(c.file), {"--ocr-lang", c.languages});
        ASSERT_FALSE(docx.isEmpty());
        EXPECT_GE(ReadDocx(docx).words, c.minWords);
    }
}

// Language names that could reach outside the model folder never reach the
// engine; unknown modes are refused.
TEST_F(RecognitionTest, BadChoicesAreUsageErrors) {
    for (const QStringList& args : {QStringList{"--ocr", "sometimes"}, QStringList{"--ocr-lang", "../../etc/eng"},
                                    QStringList{"--ocr-lang", "eng+"}, QStringList{"--ocr-lang", ""}}) {
        const TToolResult run = m_runner.Run(ConverterPath(), args + QStringList{kProse});
        EXPECT_EQ(run.ExitStatus, 2) << args.join(u' ').toStdString();
    }
}

}  // namespace
