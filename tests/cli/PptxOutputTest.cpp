// PowerPoint output through the driver and the real engine, the
// presentations opened and rendered by LibreOffice: one slide per page at
// the page's size, slides that look like their pages, pages beyond what a
// slide allows, and sources that leave nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "DriverTestSupport.h"
#include "TestPdf.h"

namespace {

QByteArray RunTool(const QString& program, const QStringList& args, int* status = nullptr) {
    QProcess process;
    process.start(program, args);
    process.waitForFinished(180000);
    if (status) *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}

QString ZipMember(const QString& zip, const QString& member) {
    return QString::fromUtf8(RunTool("unzip", {"-p", zip, member}));
}

// The presentation rendered by LibreOffice as a PDF in `folder`; empty
// when LibreOffice did not open it.
QString RenderWithLibreOffice(const QString& pptx, const QString& folder) {
    RunTool("soffice", {"-env:UserInstallation=file://" + folder + "/lo-profile", "--headless", "--convert-to", "pdf",
                        "--outdir", folder, pptx});
    const QString pdf = folder + u'/' + QFileInfo(pptx).completeBaseName() + ".pdf";
    return QFileInfo(pdf).isFile() ? pdf : QString();
}

// Page sizes in points, rounded, as pdfinfo gives them.
QStringList PageSizes(const QString& pdf) {
    const QString info = QString::fromUtf8(RunTool("pdfinfo", {"-f", "1", "-l", "999", pdf}));
    QStringList sizes;
    static const QRegularExpression size(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)");
    for (auto m = size.globalMatch(info); m.hasNext();) {
        const auto match = m.next();
        sizes << QStringLiteral("%1x%2").arg(std::lround(match.captured(1).toDouble())).arg(std::lround(match.captured(2).toDouble()));
    }
    return sizes;
}

struct TGrey {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// Page `page` of `pdf` in grey at 50 dpi.
TGrey Render(const QString& pdf, int page, const QString& stem) {
    RunTool("pdftoppm", {"-gray", "-r", "50", "-f", QString::number(page), "-l", QString::number(page), "-singlefile", pdf, stem});
    TGrey grey;
    std::ifstream in((stem + ".pgm").toStdString(), std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> grey.width >> grey.height >> maxValue;
    in.get();
    if (magic != "P5" || maxValue != 255 || grey.width <= 0 || grey.height <= 0) return {};
    grey.pixels.resize(size_t(grey.width) * size_t(grey.height));
    in.read(reinterpret_cast<char*>(grey.pixels.data()), std::streamsize(grey.pixels.size()));
    return grey;
}

// The ink-overlap F1 the fidelity tool calls its layout measure: both pages
// (the output resampled to the source's size) in 2 x 2 pixel cells, a cell
// inked when a pixel is darker than 200; a cell counts as matched when the
// other page has ink in it or in one of its eight neighbours.
double LayoutMeasure(const TGrey& source, const TGrey& output) {
    if (source.pixels.empty() || output.pixels.empty()) return 0;
    const int cw = source.width / 2, ch = source.height / 2;
    auto cells = [&](const TGrey& g) {
        std::vector<uint8_t> ink(size_t(cw) * size_t(ch), 0);
        for (int y = 0; y < ch * 2; ++y)
            for (int x = 0; x < cw * 2; ++x) {
                const int sx = x * g.width / source.width, sy = y * g.height / source.height;
                if (g.pixels[size_t(sy) * size_t(g.width) + size_t(sx)] < 200) ink[size_t(y / 2) * size_t(cw) + size_t(x / 2)] = 1;
            }
        return ink;
    };
    const std::vector<uint8_t> a = cells(source), b = cells(output);
    auto matched = [&](const std::vector<uint8_t>& from, const std::vector<uint8_t>& in) {
        int inked = 0, found = 0;
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                if (!from[size_t(y) * size_t(cw) + size_t(x)]) continue;
                ++inked;
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        near = nx >= 0 && ny >= 0 && nx < cw && ny < ch && in[size_t(ny) * size_t(cw) + size_t(nx)];
                    }
                found += near;
            }
        return inked ? double(found) / inked : 1.0;
    };
    const double recall = matched(a, b), precision = matched(b, a);
    return recall + precision > 0 ? 2 * recall * precision / (recall + precision) : 0;
}

class PptxOutputTest : public ::testing::Test {
protected:
    void SetUp() override { PrepareDriverTests(); }

    // Converts `source`; the presentation's path, or empty when none came.
    QString Convert(const QString& source, TFileStatus expected = fsFinish) {
        TTestJob test = MakeJob(ffPPT, {source}, m_out.path());
        EXPECT_TRUE(RunToEnd(test));
        TFileInfo* file = test.job->Files()->Item(0);
        EXPECT_EQ(file->FileStatus(), expected);
        return QFileInfo(file->OutFile()).isFile() ? file->OutFile() : QString();
    }

    QTemporaryDir m_out;
};

// Three pages of three sizes: three slides of the first page's size
// (letter), the others fitted whole onto it; LibreOffice shows all three.
TEST_F(PptxOutputTest, ThreePagesBecomeThreeSlidesOfThePageSize) {
    const QString pptx = Convert(CorpusFile("mixed-page-sizes-letter-landscape-envelope.pdf"));
    ASSERT_FALSE(pptx.isEmpty());
    const QString presentation = ZipMember(pptx, "ppt/presentation.xml");
    EXPECT_EQ(presentation.count("<p:sldId "), 3);
    EXPECT_TRUE(presentation.contains("<p:sldSz cx=\"7772400\" cy=\"10058400\" />")) << presentation.toStdString();
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(ZipMember(pptx, QStringLiteral("ppt/slides/slide%1.xml").arg(i)).contains("<a:t>"));
    const QString pdf = RenderWithLibreOffice(pptx, m_out.path());
    ASSERT_FALSE(pdf.isEmpty()) << "LibreOffice did not open " << pptx.toStdString();
    EXPECT_EQ(PageSizes(pdf), QStringList({"612x792", "612x792", "612x792"}));
}

// Slides of a slide deck, rendered by LibreOffice, look like their pages.
TEST_F(PptxOutputTest, RenderedSlidesMatchTheirPages) {
    const QString source = m_out.filePath("deck.pdf");
    int status = -1;
    RunTool("mutool", {"merge", "-o", source, CorpusFile("small-pages-beamer-slides.pdf"), "1-3"}, &status);
    ASSERT_EQ(status, 0);
    const QString pptx = Convert(source);
    ASSERT_FALSE(pptx.isEmpty());
    const QString pdf = RenderWithLibreOffice(pptx, m_out.path() + "/lo");
    ASSERT_FALSE(pdf.isEmpty());
    ASSERT_EQ(PageSizes(pdf), PageSizes(source));
    double sum = 0;
    for (int page = 1; page <= 3; ++page) {
        const double measure = LayoutMeasure(Render(source, page, m_out.filePath("src")), Render(pdf, page, m_out.filePath("out")));
        std::printf("slide %d layout %.3f\n", page, measure);
        sum += measure;
    }
    EXPECT_GE(sum / 3, 0.8);
}

// The slide size of a presentation whose first slide is `pptx`'s.
std::pair<double, double> SlideSize(const QString& pptx) {
    static const QRegularExpression size(R"re(<p:sldSz cx="(\d+)" cy="(\d+)")re");
    const auto m = size.match(ZipMember(pptx, "ppt/presentation.xml"));
    return m.hasMatch() ? std::pair{m.captured(1).toDouble(), m.captured(2).toDouble()} : std::pair{0.0, 0.0};
}

// A 200-inch banner keeps its proportions (20:1) within a slide's limits; a
// half-inch label becomes a one-inch slide; a page of 5,000 separate words
// becomes a slide of 5,000 text boxes. LibreOffice opens and renders all.
TEST_F(PptxOutputTest, PagesBeyondASlidesLimitsStayValid) {
    std::string words;
    for (int i = 0; i < 5000; ++i)
        words += "BT /F1 2 Tf " + std::to_string(10 + (i % 25) * 30) + " " + std::to_string(10 + (i / 25) * 4) +
                 " Td (w" + std::to_string(i) + ") Tj ET\n";
    const std::string banner = enginetest::WritePdf(m_out.filePath("banner.pdf").toStdString(),
                                                    {"BT /F1 24 Tf 72 300 Td (A banner two hundred inches wide) Tj ET"},
                                                    false, "0 0 14400 720");
    const std::string label = enginetest::WritePdf(m_out.filePath("label.pdf").toStdString(),
                                                   {"BT /F1 4 Tf 4 16 Td (label) Tj ET"}, false, "0 0 36 36");
    const std::string crowded =
        enginetest::WritePdf(m_out.filePath("crowded.pdf").toStdString(), {words}, false, "0 0 780 820");

    const QString wide = Convert(QString::fromStdString(banner));
    ASSERT_FALSE(wide.isEmpty());
    const auto [cx, cy] = SlideSize(wide);
    EXPECT_NEAR(cx / cy, 20.0, 0.2);
    EXPECT_LE(cx, 51206400);
    EXPECT_GE(cy, 914400);
    const QString small = Convert(QString::fromStdString(label));
    ASSERT_FALSE(small.isEmpty());
    EXPECT_EQ(SlideSize(small), (std::pair{914400.0, 914400.0}));
    const QString many = Convert(QString::fromStdString(crowded));
    ASSERT_FALSE(many.isEmpty());
    EXPECT_EQ(ZipMember(many, "ppt/slides/slide1.xml").count("txBox=\"1\""), 5000);

    for (const QString& pptx : {wide, small, many}) {
        const QString pdf = RenderWithLibreOffice(pptx, m_out.path() + "/lo");
        ASSERT_FALSE(pdf.isEmpty()) << "LibreOffice did not open " << pptx.toStdString();
        EXPECT_EQ(PageSizes(pdf).size(), 1);
    }
    EXPECT_EQ(PageSizes(m_out.path() + "/lo/label.pdf"), QStringList({"72x72"}));
    const QStringList bannerSize = PageSizes(m_out.path() + "/lo/banner.pdf").value(0).split(u'x');
    ASSERT_EQ(bannerSize.size(), 2);
    EXPECT_NEAR(bannerSize[0].toDouble() / bannerSize[1].toDouble(), 20.0, 0.3);
}

// Sources that are not PDFs leave no presentation; a damaged one either
// converts into one LibreOffice opens or leaves nothing.
TEST_F(PptxOutputTest, BadSourcesLeaveNoFile) {
    for (const char* name : {"bad-not-a-pdf-png-renamed.pdf", "bad-zero-bytes.pdf"}) {
        Convert(CorpusFile(name));
        EXPECT_TRUE(QDir(m_out.path()).entryList({"*.pptx"}, QDir::Files).isEmpty()) << name;
    }
    const QString damaged = Convert(CorpusFile("bad-damaged-startxref.pdf"));
    if (!damaged.isEmpty()) {
        EXPECT_FALSE(RenderWithLibreOffice(damaged, m_out.path() + "/lo").isEmpty());
    }
    for (const QString& left : QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden))
        EXPECT_TRUE(left.endsWith(".pptx") || left.endsWith(".pdf")) << "left over: " << left.toStdString();
}

}  // namespace
