// Image output end to end: dokumo-convert --to img on corpus PDFs, the
// pictures read back by an independent reader (Pillow) and compared with
// what poppler's pdfimages extracts; and the folder and book formats with
// names in other scripts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "DriverTestSupport.h"
#include "TestPdf.h"
#include "ToolRunner.h"

namespace {

const QString kCorpus = QStringLiteral(DOKUMO_CORPUS);

// "FORMAT WIDTH HEIGHT MODE" of each file, as Pillow reads it, in name order.
QStringList ReadPictures(TToolRunner& runner, const QString& folder) {
    QStringList lines;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        const TToolResult read = runner.Run(
            QStringLiteral("/usr/bin/python3"),
            {"-c", "import sys; from PIL import Image; i = Image.open(sys.argv[1]); i.load(); "
                   "print(i.format, i.size[0], i.size[1], i.mode)",
             folder + u'/' + name});
        lines << name + u' ' + read.Out.trimmed();
    }
    return lines;
}

class ImageOutputTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    TToolRunner m_runner;
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    TToolResult Convert(const QStringList& options, const QString& source) {
        return m_runner.Run(ConverterPath(), QStringList{"--to", "img"} + options + QStringList{source});
    }
};

// Three pages of three sizes, in each of the five types: one picture per
// page at 150 dpi, named after the source and the page.
TEST_F(ImageOutputTest, PagePicturesInEveryType) {
    const QString source = kCorpus + "/mixed-page-sizes-letter-landscape-envelope.pdf";
    struct TCase {
        const char* option;
        const char* extension;
        const char* format;
    };
    for (const TCase& c : {TCase{"jpg", "jpg", "JPEG RGB"}, TCase{"bmp", "bmp", "BMP RGB"},
                           TCase{"png", "png", "PNG RGB"}, TCase{"gif", "gif", "GIF P"},
                           TCase{"tiff", "tiff", "TIFF RGB"}}) {
        SCOPED_TRACE(c.option);
        const QString out = Path(QStringLiteral("out-") + c.option);
        const TToolResult run = Convert({"--image-type", c.option, "--out", out}, source);
        ASSERT_EQ(run.ExitStatus, 0) << run.Out.toStdString() << run.Err.toStdString();
        const QString folder = out + "/mixed-page-sizes-letter-landscape-envelope";
        const QString stem = QStringLiteral("mixed-page-sizes-letter-landscape-envelope_");
        const QStringList pictures = ReadPictures(m_runner, folder);
        const QString format = QString::fromLatin1(c.format);
        const QStringList expected = {
            stem + "1." + c.extension + u' ' + format.section(u' ', 0, 0) + " 1275 1650 " + format.section(u' ', 1),
            stem + "2." + c.extension + u' ' + format.section(u' ', 0, 0) + " 1353 673 " + format.section(u' ', 1),
            stem + "3." + c.extension + u' ' + format.section(u' ', 0, 0) + " 1650 1275 " + format.section(u' ', 1)};
        EXPECT_EQ(pictures, expected);
    }
}

// The images the pages draw: a JPEG byte for byte as the PDF stores it (the
// same bytes pdfimages gives), a soft-masked image and a stencil as PNG with
// alpha, page by page.
TEST_F(ImageOutputTest, ExtractedImages) {
    const TToolResult run =
        Convert({"--extract-images", "--out", Path("out")}, kCorpus + "/images-pdflatex-jpeg.pdf");
    ASSERT_EQ(run.ExitStatus, 0) << run.Out.toStdString() << run.Err.toStdString();
    const TToolResult reference =
        m_runner.Run(QStringLiteral("pdfimages"), {"-j", kCorpus + "/images-pdflatex-jpeg.pdf", Path("ref")});
    ASSERT_EQ(reference.ExitStatus, 0);
    QFile ours(Path("out/images-pdflatex-jpeg/images-pdflatex-jpeg_1_1.jpg")), theirs(Path("ref-000.jpg"));
    ASSERT_TRUE(ours.open(QIODevice::ReadOnly) && theirs.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ours.readAll() == theirs.readAll());

    const TToolResult masked =
        Convert({"--extract-images", "--out", Path("out")}, kCorpus + "/images-transparent-smask.pdf");
    ASSERT_EQ(masked.ExitStatus, 0) << masked.Out.toStdString();
    const QString folder = Path("out/images-transparent-smask");
    EXPECT_EQ(ReadPictures(m_runner, folder),
              QStringList({"images-transparent-smask_1_1.png PNG 331 369 RGBA",
                           "images-transparent-smask_1_2.png PNG 1265 1303 RGBA"}));
    // The soft mask reached the alpha: the picture has clear and solid parts.
    const TToolResult alpha = m_runner.Run(
        QStringLiteral("/usr/bin/python3"),
        {"-c", "import sys; from PIL import Image; print(Image.open(sys.argv[1]).getchannel('A').getextrema())",
         folder + "/images-transparent-smask_1_2.png"});
    EXPECT_EQ(alpha.Out.trimmed(), QStringLiteral("(0, 255)"));

    const TToolResult pages =
        Convert({"--extract-images", "--out", Path("out")}, kCorpus + "/images-jpeg2000-photos.pdf");
    ASSERT_EQ(pages.ExitStatus, 0);
    EXPECT_EQ(QDir(Path("out/images-jpeg2000-photos")).entryList(QDir::Files).size(), 3);
}

// A 200-inch page: the picture is bounded in pixels and the summary says
// so; a source that cannot be read leaves no folder behind.
TEST_F(ImageOutputTest, OversizePageAndBadSource) {
    const std::string huge = enginetest::WritePdf(Path("huge page.pdf").toStdString(),
                                                  {enginetest::Text("Poster", 7000)}, false, "0 0 14400 14400");
    const TToolResult run = Convert({"--image-type", "png", "--out", Path("out")}, QString::fromStdString(huge));
    ASSERT_EQ(run.ExitStatus, 0) << run.Out.toStdString() << run.Err.toStdString();
    EXPECT_TRUE(run.Out.contains("pictures reduced to their size limit")) << run.Out.toStdString();
    const QStringList pictures = ReadPictures(m_runner, Path("out/huge page"));
    ASSERT_EQ(pictures.size(), 1);
    const QStringList fields = pictures.first().split(u' ');
    const qint64 width = fields.value(3).toLongLong(), height = fields.value(4).toLongLong();
    EXPECT_GT(width, 5000);
    EXPECT_LE(width * height, 100'000'000);

    const TToolResult bad = Convert({"--out", Path("bad")}, kCorpus + "/bad-truncated-half.pdf");
    EXPECT_EQ(bad.ExitStatus, 1);
    EXPECT_TRUE(QDir(Path("bad")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// Names with blanks and letters of other scripts reach every format's
// target intact.
TEST_F(ImageOutputTest, NamesWithBlanksAndOtherScripts) {
    const QString name = QStringLiteral("Über résumé 日本語 مرحبا");
    const QString source = Path(name + ".pdf");
    ASSERT_TRUE(QFile::copy(kCorpus + "/links-libreoffice-writer.pdf", source));
    for (const char* format : {"img", "html", "epub", "pptx"}) {
        const TToolResult run = m_runner.Run(ConverterPath(), {"--to", format, "--out", Path("out"), source});
        EXPECT_EQ(run.ExitStatus, 0) << format << run.Out.toStdString();
    }
    EXPECT_TRUE(QFileInfo(Path("out/" + name + "/" + name + "_1.jpg")).isFile());
    // The picture folder has the plain name; the page takes the next free one.
    EXPECT_TRUE(QFileInfo(Path("out/" + name + "(1)/index.html")).isFile());
    EXPECT_TRUE(QFileInfo(Path("out/" + name + ".epub")).isFile());
    EXPECT_TRUE(QFileInfo(Path("out/" + name + ".pptx")).isFile());
}

}  // namespace
