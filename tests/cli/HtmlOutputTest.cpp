// HTML output through the driver and the real engine: the job's HTML
// settings reach the document, which a validator accepts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "DriverTestSupport.h"

namespace {

QString ReadText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// tidy's error count for an HTML5 file (warnings aside); -1 when it cannot run.
int TidyErrors(const QString& path) {
    QProcess tidy;
    tidy.start(QStringLiteral("tidy"), {"-q", "-e", path});
    if (!tidy.waitForFinished(60000)) return -1;
    const QString report = QString::fromUtf8(tidy.readAllStandardError());
    return static_cast<int>(report.count(QStringLiteral(" - Error: ")));
}

class HtmlOutputTest : public ::testing::Test {
protected:
    void SetUp() override { PrepareDriverTests(); }

    // Converts `sources` with the HTML settings `adjust` makes; the index pages.
    QStringList Convert(const QStringList& sources, const std::function<void(TPDFToHtmlSetting&)>& adjust) {
        TTestJob test = MakeJob(ffHtml, sources, m_out.path());
        adjust(*test.job->HtmlSetting());
        EXPECT_TRUE(RunToEnd(test));
        QStringList pages;
        for (int i = 0; i < test.job->Files()->Count(); ++i) {
            TFileInfo* file = test.job->Files()->Item(i);
            EXPECT_EQ(file->FileStatus(), fsFinish) << file->Source().toStdString();
            pages << file->OutFile();
        }
        return pages;
    }

    QTemporaryDir m_out;
};

// The default settings: one section per page, text with its styles, links,
// images as files next to the page, valid HTML5.
TEST_F(HtmlOutputTest, DocumentWithTextLinksAndImages) {
    const QStringList pages = Convert({CorpusFile("links-url-mailto-internal.pdf"), CorpusFile("images-word-inline.pdf"),
                                       CorpusFile("prose-word-formatted-text.pdf")},
                                      [](TPDFToHtmlSetting&) {});
    ASSERT_EQ(pages.size(), 3);
    for (const QString& page : pages) {
        ASSERT_TRUE(page.endsWith("/index.html")) << page.toStdString();
        EXPECT_EQ(TidyErrors(page), 0) << page.toStdString();
    }
    const QString links = ReadText(pages[0]);
    EXPECT_EQ(links.count("<section class=\"page\""), 7);
    EXPECT_TRUE(links.contains("<a href=\"https://keepachangelog.com\">"));
    EXPECT_TRUE(links.contains("<a href=\"mailto:"));

    // Every picture the page names is a file beside it.
    const QString images = ReadText(pages[1]);
    const QRegularExpression source(QStringLiteral("<img src=\"([^\"]+)\""));
    int pictures = 0;
    for (auto m = source.globalMatch(images); m.hasNext(); ++pictures) {
        const QString name = m.next().captured(1);
        EXPECT_FALSE(name.contains(u'/')) << "relative, in the page's folder";
        EXPECT_TRUE(QFileInfo(QFileInfo(pages[1]).dir().filePath(name)).size() > 0) << name.toStdString();
    }
    EXPECT_GE(pictures, 3);

    const QString prose = ReadText(pages[2]);
    // The heading's last words: bold, underlined, struck through and
    // highlighted (a box behind them in the PDF).
    EXPECT_TRUE(prose.contains("font-weight:bold;text-decoration: underline line-through;color:#365f91;"
                               "background-color:#ff00ff;\">Class TextPage</span>"));
    EXPECT_TRUE(prose.contains("color:#000000;background-color:#ffff00;\">getTextPage()</span>"));
    EXPECT_TRUE(prose.contains("font-style:italic;"));
}

// Text the layout lifts out of the flow (lines merged with an infobox
// beside them, text over pictures) is held by the flow block it reads
// before; it reaches the page too.
TEST_F(HtmlOutputTest, FloatingTextHeldByTheFlowIsWritten) {
    const QStringList pages = Convert({CorpusFile("links-web-page-print-wikipedia.pdf")}, [](TPDFToHtmlSetting&) {});
    ASSERT_EQ(pages.size(), 1);
    const QString html = ReadText(pages[0]);
    EXPECT_TRUE(html.contains("JavaScript library"));
    EXPECT_LT(html.indexOf("JavaScript library"), html.indexOf("launched it (initially as an experiment)"));
}

// Links off, a background colour, pictures left out.
TEST_F(HtmlOutputTest, SettingsChangeTheDocument) {
    const QStringList pages = Convert({CorpusFile("links-url-mailto-internal.pdf")}, [](TPDFToHtmlSetting& s) {
        s.SetHyperLink(false);
        s.SetBackGround(0x00FFEEDD);  // platform order: blue, green, red
    });
    ASSERT_EQ(pages.size(), 1);
    const QString plain = ReadText(pages[0]);
    EXPECT_FALSE(plain.contains("<a href"));
    EXPECT_TRUE(plain.contains("keepachangelog.com"));
    EXPECT_TRUE(plain.contains("<body style=\"background-color:#ddeeff\">"));

    // "Ignore Images": the text without its pictures.
    const QStringList textOnly =
        Convert({CorpusFile("images-word-inline.pdf")}, [](TPDFToHtmlSetting& s) { s.SetGenImage(true); });
    ASSERT_EQ(textOnly.size(), 1);
    const QString html = ReadText(textOnly[0]);
    EXPECT_FALSE(html.contains("<img"));
    EXPECT_TRUE(html.contains("<span"));
    EXPECT_EQ(QFileInfo(textOnly[0]).dir().entryList(QDir::Files), QStringList({"index.html"}));
    EXPECT_EQ(TidyErrors(textOnly[0]), 0);
}

}  // namespace
