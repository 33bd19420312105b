// Language files: scanning, selection, lookup, defaults; the shipped ENG.dat.
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "lang/LanguageFont.h"
#include "lang/LanguageMgr.h"
#include "lang/LocaleNames.h"

namespace {

// A failed QVERIFY returns only from this helper, and the failure is still recorded for the test.
void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

class LanguageTest : public QObject {
    Q_OBJECT
private:
    // One folder serves the whole class, and every test reads the files written in initTestCase.
    QTemporaryDir m_dir;
    QString Mask() const { return m_dir.path() + "/Languages/*.dat"; }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        const QString folder = m_dir.path() + "/Languages/";
        QDir().mkpath(folder);
        // The root tag is lower case here, and charset, colour and a mixed-case style list are
        // given by name. The file still loads as ENG.
        Write(folder + "eng.dat",
              "<?xml version='1.0' encoding='UTF-8'?>\n"
              "<languageresource Id='ENG' name='English' LocaleName='x' LangID='1033' CodePage='1252'>"
              "<Default><Font Charset='GB2312_CHARSET' Name='Tahoma' Size='9' Color='clRed' Style='Bold,ITALIC'/>"
              "<Help file='help/eng.html'/></Default>"
              "<Strings><sAll>All</sAll><sEmpty></sEmpty></Strings></languageresource>");
        // Hex LangID, text CodePage and unparsable charset, size and colour feed the default
        // checks in identityAndDefaults.
        Write(folder + "deu.dat",
              "<LanguageResource Id='DEU' name='Deutsch' LocaleName='de-XX' LangID='0x407' CodePage='x'>"
              "<Default><Font Charset='NO_SUCH_CHARSET' Size='big' Color='nonsense'/></Default>"
              "<Strings><sAll>Alle</sAll></Strings></LanguageResource>");
        // A hidden file with only Id and name still loads, as HID.
        Write(folder + ".hidden.dat", "<LanguageResource Id='HID' name='Hidden'/>");
        // Without a name the file is neither loaded nor reported.
        Write(folder + "noname.dat", "<LanguageResource Id='NON'/>");
        Write(folder + "wrongroot.dat", "<Language Id='WRO' name='Wrong'/>");
        Write(folder + "broken.dat", "<LanguageResource Id='BRK' name='Broken'>");
        // A file of binary bytes, reported as broken.
        Write(folder + "binary.dat", QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11));
        // 100000 nested unclosed elements are reported rather than loaded.
        Write(folder + "deep.dat", "<LanguageResource Id='DEE' name='Deep'>" + QByteArray("<a>").repeated(100000));
        // The mask matches only *.dat, so this file is never read.
        Write(folder + "other.txt", "<LanguageResource Id='TXT' name='Text'/>");
    }

    void scanKeepsValidFilesAndReportsBroken() {
        TLanguageMgr mgr;
        QStringList reported;
        mgr.SetErrorReporter([&](const QString& path, const QString&) { reported << QFileInfo(path).fileName(); });
        // Three files load: ENG, DEU and HID.
        QCOMPARE(mgr.Scan(Mask()), 3);
        QStringList ids;
        for (int i = 0; i < mgr.List().Count(); ++i) ids << mgr.List().Item(i)->Id();
        ids.sort();
        QCOMPARE(ids, (QStringList{"DEU", "ENG", "HID"}));
        reported.sort();
        QCOMPARE(reported, (QStringList{"binary.dat", "broken.dat", "deep.dat", "wrongroot.dat"}));
        // A scan selects no language, so lookups return their default.
        QVERIFY(mgr.Current() == nullptr);
        QCOMPARE(mgr.Lookup("sAll", "fallback"), QString("fallback"));
        // Documents are dropped after the scan.
        for (int i = 0; i < mgr.List().Count(); ++i) QVERIFY(!mgr.List().Item(i)->HasDocument());
    }

    void selectWithoutLetterCaseAndLookup() {
        TLanguageMgr mgr;
        mgr.Scan(Mask());
        // Lower-case "eng" selects ENG.
        QVERIFY(mgr.Select("eng"));
        QCOMPARE(mgr.Current()->Id(), QString("ENG"));
        QCOMPARE(mgr.Lookup("sAll"), QString("All"));
        QCOMPARE(mgr.Lookup("sMissing", "default text"), QString("default text"));
        // A missing key without a default gives an empty string.
        QCOMPARE(mgr.Lookup("sMissing"), QString());
        // A key with empty text gives that empty text, not the default.
        QCOMPARE(mgr.Lookup("sEmpty", "default"), QString());

        QVERIFY(mgr.Select("Deu"));
        QCOMPARE(mgr.Lookup("sAll"), QString("Alle"));

        // An unknown code: no current index, the current item stays.
        QVERIFY(!mgr.Select("XYZ"));
        QCOMPARE(mgr.CurrentIndex(), -1);
        // After a failed Select, lookups still answer from DEU.
        QCOMPARE(mgr.Lookup("sAll"), QString("Alle"));
    }

    void identityAndDefaults() {
        TLanguageMgr mgr;
        mgr.Scan(Mask());
        QVERIFY(mgr.Select("ENG"));
        const TLanguageItem* eng = mgr.Current();
        QCOMPARE(eng->Name(), QString("English"));
        QCOMPARE(eng->LangID(), 1033);
        QCOMPARE(eng->LocaleName(), QString("en-US"));  // the system's name replaces "x"
        QCOMPARE(eng->CodePage(), 1252);
        // The help path in the file is resolved against the language folder.
        QCOMPARE(eng->HelpFile(), m_dir.path() + "/Languages/help/eng.html");
        const TLanguageFont& font = eng->DefaultFont();
        // The charset named GB2312_CHARSET comes back as 134.
        QCOMPARE(font.Charset, 134);
        QCOMPARE(font.Name, QString("Tahoma"));
        QCOMPARE(font.Size, 9);
        QCOMPARE(font.Color, 0x0000FF);
        // Style names match in any letter case, so "ITALIC" sets Italic.
        QVERIFY(font.Bold && font.Italic && !font.Underline && !font.StrikeOut);

        QVERIFY(mgr.Select("DEU"));
        const TLanguageItem* deu = mgr.Current();
        QCOMPARE(deu->LangID(), 0);  // "0x407" is not a decimal integer
        QCOMPARE(deu->LocaleName(), QString("de-XX"));
        // The CodePage "x" is no integer and gives 0.
        QCOMPARE(deu->CodePage(), 0);
        // Unparsable charset, size and colour leave TLanguageFont's defaults, and no error is
        // raised.
        QCOMPARE(deu->DefaultFont().Charset, TLanguageFont().Charset);
        QCOMPARE(deu->DefaultFont().Size, TLanguageFont().Size);
        QCOMPARE(deu->DefaultFont().Color, TLanguageFont().Color);
        // Without a Help element the help file is empty.
        QVERIFY(deu->HelpFile().isEmpty());
    }

    void localeNames_data() {
        QTest::addColumn<int>("langId");
        QTest::addColumn<QString>("name");
        QTest::newRow("English (US)") << 0x0409 << "en-US";
        QTest::newRow("Chinese (PRC)") << 0x0804 << "zh-CN";
        QTest::newRow("Chinese (Taiwan)") << 0x0404 << "zh-TW";
        QTest::newRow("Spanish (Mexico)") << 0x080A << "es-MX";
        // Unknown and zero language ids give an empty name.
        QTest::newRow("unknown") << 0x7777 << "";
        QTest::newRow("zero") << 0 << "";
    }
    void localeNames() {
        QFETCH(int, langId);
        QFETCH(QString, name);
        QCOMPARE(LocaleNameOfLangID(langId), name);
    }

    void colorsFromText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("color");
        QTest::newRow("decimal") << "255" << true << 255;
        // A leading "$" marks hex digits.
        QTest::newRow("pascal hex") << "$00FF00" << true << 0xFF00;
        QTest::newRow("constant") << "clWhite" << true << 0xFFFFFF;
        // A system colour keeps its high byte, so as an int the value is negative.
        QTest::newRow("system colour") << "clBtnFace" << true << int(0xFF00000F);
        QTest::newRow("neither") << "purple-ish" << false << 0;
    }
    void colorsFromText() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, color);
        int value = 0;
        QCOMPARE(ColorFromText(text, value), ok);
        // On failure only the returned false is checked, not value.
        if (ok) QCOMPARE(value, color);
    }

    void missingFolderCountsZero() {
        TLanguageMgr mgr;
        // A missing folder loads nothing, so no code can be selected and lookups give their
        // default.
        QCOMPARE(mgr.Scan(m_dir.path() + "/NoSuchFolder/*.dat"), 0);
        QVERIFY(!mgr.Select("ENG"));
        QCOMPARE(mgr.Lookup("sAll", "d"), QString("d"));
    }

    // Every key the program looks up has an English text.
    void shippedEnglishHasEveryKey() {
        TLanguageMgr mgr;
        QCOMPARE(mgr.ScanProgramFolder(DOKUMO_SOURCE_DIR), 0);  // the source tree has "languages"
        // Scanning the languages folder directly finds the shipped files.
        QVERIFY(mgr.Scan(DOKUMO_SOURCE_DIR "/languages/*.dat") >= 1);
        QVERIFY(mgr.Select("ENG"));
        const char* keys[] = {
            "AppName", "sAll", "sSelPages", "s1Page", "sPages", "sUnknown", "sWaiting", "sSkipped", "sFinished",
            "sWord", "sExcel", "sPPT", "sImage", "sHtml", "sEPUB", "sAddPDFFile", "sFileCountLimit",
            "sFileNotFound", "sFileAlreadyExists", "sNotPdfFile", "sNotPdfFile1", "sCvtAgain", "sNoNeedConvert",
            "sCancelConverting", "sExitProgram", "sInvalidPath", "sCreatePath", "sCreatePathErr", "sDirSelect",
            "sFileNameOverLong", "sFileNameOverLong1", "sFileNameOverLongTitle", "sInvalidSelPages",
            "sInvalidSelPages1", "sReInputPass", "sReInputPass1", "sIsScanPDF", "sScanedPDF1", "sScanedPDF2",
            "sDontRemind", "sContinue", "sOCRMore", "sFileconvertFaild", "sFileAdpaderFaild", "sSuite",
            "sAdvance", "sOptionExcel", "sOptionEPUB", "sOptionImage", "sOptionHtml", "sCombineHelp",
            "sAddCoverHelp", "sAddImageFilter", "sSorry", "sPlease", "sDetails", "sContact", "sLogPath",
            "INF_LiveUpdateConfigInvalid", "INF_UpdateConnectServer", "INF_UpdateFaildToDownladXML",
            "INF_UpdateNewVersions", "INF_UpdateNewVersion", "INF_UpdateLastVersion", "INF_WhatsNew",
            "INF_UpdateVersion", "INF_UpdateDownloading", "INF_DownloadingPercent", "INF_DownloadUpdateFileFail",
            "INF_SetupTips", "INF_UpdateExit", "INF_UpdateQuit", "sConvert", "sPDFFilter", "sFileReadError",
            "sFileWriteError", "sFileUnknownError", "sCopyright", "sMsgOK", "sMsgCancel", "sMsgYes", "sMsgNo",
        };
        // QVERIFY2 names the key, so a failure shows which key lacks a text.
        for (const char* key : keys) QVERIFY2(!mgr.Lookup(key).isEmpty(), key);
        // Texts the program formats carry their placeholders.
        const struct {
            const char* key;
            const char* placeholder;
        } formatted[] = {{"sPages", "%d"}, {"sFileCountLimit", "%d"}, {"sFileNotFound", "%s"},
                         {"sFileAlreadyExists", "%s"}, {"sNotPdfFile", "%s"}, {"sFileNameOverLong", "%s"},
                         {"sScanedPDF1", "%s"}, {"sSuite", "%s"}, {"INF_DownloadingPercent", "%s"}};
        // Only the presence of the placeholder is checked, not its count or position.
        for (const auto& f : formatted) QVERIFY2(mgr.Lookup(f.key).contains(f.placeholder), f.key);
        QCOMPARE(mgr.Lookup("sAll"), QString("All"));
        QCOMPARE(mgr.Lookup("sSelPages"), QString("Pages: e.g.(1,3,5,6-10)"));
    }
};

QTEST_GUILESS_MAIN(LanguageTest)
#include "LanguageTest.moc"
