// Format catalogue: the engine pairs and the output format list file.
#include <QTemporaryDir>
#include <QTest>

#include <set>

#include "TestSupport.h"
#include "jobs/FileFormatTable.h"
#include "jobs/FileItr.h"
#include "jobs/FormatDataFile.h"

namespace {

// Office versions marked installed, as (application, version) pairs.
class FakeOffice final : public IOfficeDetector {
public:
    // IsInstalled is true only for pairs in the set, so an empty set means nothing is installed.
    explicit FakeOffice(std::set<std::pair<OfficeApp, OfficeVersion>> installed)
        : m_installed(std::move(installed)) {}
    bool IsInstalled(OfficeApp app, OfficeVersion version) const override {
        return m_installed.count({app, version}) > 0;
    }

private:
    std::set<std::pair<OfficeApp, OfficeVersion>> m_installed;
};

using Installed = std::set<std::pair<OfficeApp, OfficeVersion>>;

// Builds a list file from items with the given SelectIndex, 0 unless stated.
QByteArray FormatFile(const QByteArray& items, int select = 0) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ProjName version=\"1.0.0\"><FormatList>" + items +
           "</FormatList><SelectIndex>" + QByteArray::number(select) + "</SelectIndex></ProjName>\n";
}

// Every item stores the Name "old", which lets a test see whether saving writes the shown name
// instead.
QByteArray Item(const char* format, int count) {
    return QByteArray("<TFormatItem><Name>old</Name><Format>") + format +
           "</Format><IconSkinName>Icon</IconSkinName><ConvertCount>" + QByteArray::number(count) +
           "</ConvertCount></TFormatItem>";
}

}  // namespace

// Registers the set type so it can be a QTest data column.
Q_DECLARE_METATYPE(Installed)

class FormatCatalogueTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // Names shown by the list, such as "PDF to Word", are then in English.
        testsupport::SelectEnglish();
    }
    // Clears the detector after every test function, so one test's fake does not reach the next.
    void cleanup() { SetOfficeDetector(nullptr); }

    void tableHasTwentyTwoNumberedEntries() {
        // Each entry's Index equals its position, so kFileAttrs can be indexed by it.
        for (int i = 0; i < kFileAttrCount; ++i) QCOMPARE(kFileAttrs[i].Index, i);
        QCOMPARE(QString(kFileAttrs[20].VersionName), QString("pptx"));
    }

    void pairs_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<Installed>("installed");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("version");
        const Installed none;
        QTest::newRow("word, no office") << int(ffWord) << none << ".docx" << "word2007";
        // With only V2003 of the matching application installed, the older extension and version
        // are chosen.
        QTest::newRow("word, only 2003") << int(ffWord) << Installed{{OfficeApp::Word, OfficeVersion::V2003}}
                                         << ".doc" << "word2003";
        // In these rows the older pair appears only when V2003 is the sole installed version of
        // the same application. Adding V2007 or V2002 gives the newer pair.
        QTest::newRow("word, 2003 and 2007")
            << int(ffWord) << Installed{{OfficeApp::Word, OfficeVersion::V2003}, {OfficeApp::Word, OfficeVersion::V2007}}
            << ".docx" << "word2007";
        QTest::newRow("word, 2002 and 2003")
            << int(ffWord) << Installed{{OfficeApp::Word, OfficeVersion::V2002}, {OfficeApp::Word, OfficeVersion::V2003}}
            << ".docx" << "word2007";
        // An install of another application leaves the pair unchanged.
        QTest::newRow("word, only excel 2003") << int(ffWord) << Installed{{OfficeApp::Excel, OfficeVersion::V2003}}
                                               << ".docx" << "word2007";
        QTest::newRow("excel, no office") << int(ffExcel) << none << ".xlsx" << "excel2007";
        QTest::newRow("excel, only 2003") << int(ffExcel) << Installed{{OfficeApp::Excel, OfficeVersion::V2003}}
                                          << ".xls" << "excel2003";
        QTest::newRow("ppt, no office") << int(ffPPT) << none << ".pptx" << "pptx";
        QTest::newRow("ppt, only 2003") << int(ffPPT) << Installed{{OfficeApp::PowerPoint, OfficeVersion::V2003}}
                                        << ".ppt" << "ppt2003";
        // RTF output keeps the ".doc" extension.
        QTest::newRow("rtf") << int(ffRTF) << none << ".doc" << "rtf1.7";
        QTest::newRow("xml") << int(ffXml) << none << ".xml" << "xml1.0";
        // TIFF has neither extension nor version.
        QTest::newRow("tiff") << int(ffTiff) << none << "" << "";
        QTest::newRow("pdf") << int(ffPdf) << none << ".pdf" << "1.7";
        QTest::newRow("html") << int(ffHtml) << none << ".html" << "html4.0";
        QTest::newRow("txt") << int(ffTxt) << none << ".txt" << "txt1.0";
        QTest::newRow("image") << int(ffImage) << none << ".img" << "img1.0";
        // Password removal still writes a ".pdf".
        QTest::newRow("password removal") << int(ffPWSRemove) << none << ".pdf" << "page1.7";
        QTest::newRow("test") << int(ffTest) << none << ".pdf" << "V1.0.0.0";
        QTest::newRow("epub") << int(ffEpub) << none << ".epub" << "epub4.0";
    }
    void pairs() {
        QFETCH(int, format);
        QFETCH(Installed, installed);
        QFETCH(QString, ext);
        QFETCH(QString, version);
        SetOfficeDetector(std::make_shared<FakeOffice>(installed));
        TFileItr itr;
        itr.SetFormat(static_cast<TFileFormat>(format));
        QCOMPARE(itr.ExtName(), ext);
        QCOMPARE(itr.VersionName(), version);
    }

    // The pair is looked up on each call. Changing the detector changes ExtName on the same
    // iterator without a new SetFormat.
    void pairFollowsOfficeChangesAtRunTime() {
        TFileItr itr;
        itr.SetFormat(ffWord);
        QCOMPARE(itr.ExtName(), QString(".docx"));
        SetOfficeDetector(std::make_shared<FakeOffice>(Installed{{OfficeApp::Word, OfficeVersion::V2003}}));
        QCOMPARE(itr.ExtName(), QString(".doc"));
    }

    void openWritesDefaultList() {
        // The "defaults" folder does not exist yet, and Open still creates the file.
        const QString file = m_dir.filePath("defaults/FormatDates.xml");
        TFormatDataFile list;
        list.Open(file);
        QVERIFY(QFileInfo::exists(file));
        // The default list has six entries: format i at position i, its icon, and a count of 0.
        QCOMPARE(list.FormatList()->Count(), 6);
        const char* icons[] = {"ImgWordGlyph", "ImgExcelGlyph", "ImgPPTGlyph", "ImgImageGlyph", "ImgHtmlGlyph", "ImgEpubGlyph"};
        for (int i = 0; i < 6; ++i) {
            const TFormatItem* item = list.FormatList()->Item(i);
            QCOMPARE(int(item->Format()), i);
            QCOMPARE(item->IconSkinName(), QString(icons[i]));
            QCOMPARE(item->ConvertCount(), 0);
        }
        QCOMPARE(list.FormatList()->Item(0)->Name(), QString("PDF to Word"));
        const QByteArray saved = testsupport::ReadAll(file);
        QVERIFY(saved.contains("<ProjName version="));
        QVERIFY(saved.contains("<Name>PDF to EPUB</Name>"));
    }

    void arrangeOrdersByCountThenFormat() {
        const QString file = m_dir.filePath("arrange.xml");
        // Counts are Epub 2, Html 5, PPT 2, Word 0 and Excel 2, and the selected position is 3.
        testsupport::WriteAll(file, FormatFile(Item("fEpub", 2) + Item("fHtml", 5) + Item("fPPT", 2) +
                                               Item("fWord", 0) + Item("fExcel", 2), 3));
        TFormatDataFile list;
        list.Open(file);
        QCOMPARE(list.SelectIndex(), 3);
        // Arrange sorts by count descending, with ties in ascending format order. The result is
        // Html (5), Excel, PPT, Epub (2 each), then Word (0), and the selection resets to 0.
        list.Arrange();
        QList<int> order;
        for (int i = 0; i < list.FormatList()->Count(); ++i) order << list.FormatList()->Item(i)->Format();
        QCOMPARE(order, (QList<int>{fHtml, fExcel, fPPT, fEpub, fWord}));
        QCOMPARE(list.SelectIndex(), 0);

        list.Select(1);
        // Position 1 is now Excel with count 2, and CountUse adds 1.
        list.CountUse();
        QCOMPARE(list.FormatList()->Item(1)->ConvertCount(), 3);
        // Close saves the list, so a fresh Open reads back both the new count and the selected
        // position.
        list.Close();

        TFormatDataFile again;
        again.Open(file);
        QCOMPARE(again.FormatList()->Item(1)->ConvertCount(), 3);
        QCOMPARE(again.SelectIndex(), 1);
        // The stored name is the one shown in the language in use.
        QVERIFY(testsupport::ReadAll(file).contains("<Name>PDF to Excel</Name>"));
        QVERIFY(!testsupport::ReadAll(file).contains("<Name>old</Name>"));
    }

    void indexOfGivesLastMatch() {
        const QString file = m_dir.filePath("index.xml");
        testsupport::WriteAll(file, FormatFile(Item("fWord", 0) + Item("fHtml", 0) + Item("fWord", 0)));
        TFormatDataFile list;
        list.Open(file);
        // With fWord at positions 0 and 2, IndexOf returns the last match. An absent format gives
        // -1.
        QCOMPARE(list.IndexOf(fWord), 2);
        QCOMPARE(list.IndexOf(fHtml), 1);
        QCOMPARE(list.IndexOf(fEpub), -1);
        // Selecting a position past the end leaves nothing selected.
        list.Select(7);
        QVERIFY(list.Selected() == nullptr);
        list.CountUse();  // nothing selected: nothing counted, no crash
    }

    void badListFileRaisesAndStaysUntouched_data() {
        QTest::addColumn<QByteArray>("content");
        // fPdf is not a list format, so the file is rejected.
        QTest::newRow("unknown format") << FormatFile(Item("fPdf", 1));
        QTest::newRow("not well formed") << QByteArray("<ProjName><FormatList>");
    }
    void badListFileRaisesAndStaysUntouched() {
        QFETCH(QByteArray, content);
        const QString file = m_dir.filePath("bad.xml");
        testsupport::WriteAll(file, content);
        TFormatDataFile list;
        QVERIFY_THROWS_EXCEPTION(EDokumoError, list.Open(file));
        // A rejected file is left byte for byte as it was.
        QCOMPARE(testsupport::ReadAll(file), content);
    }

    void outputFormatOfListEntry() {
        // Each list entry maps to the output format of the same kind.
        QCOMPARE(OutputFormatOf(fWord), ffWord);
        QCOMPARE(OutputFormatOf(fExcel), ffExcel);
        QCOMPARE(OutputFormatOf(fPPT), ffPPT);
        QCOMPARE(OutputFormatOf(fImage), ffImage);
        QCOMPARE(OutputFormatOf(fHtml), ffHtml);
        QCOMPARE(OutputFormatOf(fEpub), ffEpub);
    }
};

// The file defines no main. This function runs the test class with the given arguments and returns
// QTest's result.
int RunFormatCatalogueTest(int argc, char** argv) {
    FormatCatalogueTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "FormatCatalogueTest.moc"
