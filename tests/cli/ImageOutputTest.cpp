// Image output end to end: dokumo-convert --to img on corpus PDFs, the
// pictures read back by an independent reader (Pillow) and compared with
// what poppler's pdfimages extracts; and the folder and book formats with
// names in other scripts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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

// A page drawing one tiny image 6,000 times and a page drawing 6,000 images
// of their own, through every picture-carrying format: each run ends in time
// as converted with a note of what was left out, every picture the output
// names is there, and the output stays within the per-page limits (400
// pictures a page in a page model, 5,000 extracted images a page).
TEST_F(ImageOutputTest, PagesOfThousandsOfImages) {
    const QString source =
        QString::fromStdString(enginetest::WriteImageGridPdf(Path("grid.pdf").toStdString(), 6000, 6000));
    // Into the folder `out`; `timeout` only guards against a hang (a run takes seconds).
    auto convert = [&](const QString& format, const QStringList& options, const QString& out) {
        return m_runner.Run(QStringLiteral("timeout"), QStringList{"-k", "10", "600", ConverterPath(), "--to", format} +
                                                           options + QStringList{"--out", Path(out), source});
    };
    auto noted = [](const TToolResult& run, const char* note) {
        return run.Out.contains(QStringLiteral("converted")) && run.Out.contains(QLatin1String(note));
    };

    const TToolResult html = convert("html", {}, "html");
    ASSERT_EQ(html.ExitStatus, 0) << html.Out.toStdString() << html.Err.toStdString();
    EXPECT_TRUE(noted(html, "some drawings simplified")) << html.Out.toStdString();
    const QDir page(Path("html/grid"));
    QFile index(page.filePath("index.html"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QString markup = QString::fromUtf8(index.readAll());
    const QRegularExpression named(QStringLiteral("<img src=\"([^\"]+)\""));
    QStringList pictures;
    for (auto m = named.globalMatch(markup); m.hasNext();) pictures << m.next().captured(1);
    EXPECT_GT(pictures.size(), 2);
    EXPECT_LE(pictures.size(), 2 * 400);
    pictures.sort();
    QStringList files = page.entryList(QDir::Files, QDir::Name);
    files.removeOne(QStringLiteral("index.html"));
    EXPECT_EQ(files, pictures) << "every picture named, none left over";

    // The book: a sound archive holding the pictures its chapters name.
    const TToolResult epub = convert("epub", {}, "epub");
    ASSERT_EQ(epub.ExitStatus, 0) << epub.Out.toStdString() << epub.Err.toStdString();
    EXPECT_TRUE(noted(epub, "some drawings simplified")) << epub.Out.toStdString();
    const TToolResult book = m_runner.Run(
        QStringLiteral("/usr/bin/python3"),
        {"-c",
         "import re, sys, zipfile\n"
         "z = zipfile.ZipFile(sys.argv[1]); assert z.testzip() is None\n"
         "names = set(z.namelist())\n"
         "named = {'OEBPS/' + m for n in names if n.endswith('.xhtml') and 'chapter' in n\n"
         "         for m in re.findall(r'<img src=\"([^\"]+)\"', z.read(n).decode())}\n"
         "print(len(named), len(named - names))",
         Path("epub/grid.epub")});
    const QStringList counts = book.Out.trimmed().split(u' ');
    ASSERT_EQ(counts.size(), 2) << book.Out.toStdString() << book.Err.toStdString();
    EXPECT_GT(counts[0].toInt(), 2);
    EXPECT_LE(counts[0].toInt(), 2 * 400);
    EXPECT_EQ(counts[1], QStringLiteral("0")) << "no chapter names a picture the book lacks";

    // Page pictures: one a page, whatever the page draws.
    const TToolResult pages = convert("img", {"--image-type", "png"}, "pages");
    ASSERT_EQ(pages.ExitStatus, 0) << pages.Out.toStdString() << pages.Err.toStdString();
    EXPECT_EQ(ReadPictures(m_runner, Path("pages/grid")),
              QStringList({"grid_1.png PNG 1275 1650 RGB", "grid_2.png PNG 1275 1650 RGB"}));

    // Extracted images: the image page 1 repeats once; of page 2's own
    // images the first 5,000, and the note says images were left out.
    const TToolResult images = convert("img", {"--extract-images"}, "images");
    ASSERT_EQ(images.ExitStatus, 0) << images.Out.toStdString() << images.Err.toStdString();
    EXPECT_TRUE(noted(images, "some drawings simplified")) << images.Out.toStdString();
    EXPECT_FALSE(images.Out.contains("reduced")) << "nothing was reduced: " << images.Out.toStdString();
    const QDir extracted(Path("images/grid"));
    const QStringList all = extracted.entryList(QDir::Files);
    EXPECT_EQ(all.size(), 1 + 5000);
    EXPECT_TRUE(all.contains("grid_1_1.png"));
    EXPECT_FALSE(all.contains("grid_1_2.png"));
    EXPECT_TRUE(all.contains("grid_2_5000.png"));
    EXPECT_FALSE(all.contains("grid_2_5001.png"));
}

}  // namespace
