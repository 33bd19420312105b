// Application shell: configuration, customization, run log, exception trace,
// crash hook.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QMetaProperty>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <stdexcept>

#include "TestSupport.h"
#include "jobs/DokumoError.h"
#include "jobs/DokumoProj.h"
#include "shell/AppInfo.h"
#include "shell/CrashHook.h"
#include "shell/Customization.h"
#include "shell/FormatSettingsStore.h"
#include "shell/ExceptionTrace.h"
#include "shell/ProductConfig.h"
#include "shell/RunLog.h"

namespace {

// Polls up to 200 times, 25 ms apart, so it gives up after about 5 seconds; the final check
// decides the result even if the file appears during the last wait.
bool WaitForFile(const QString& path) {
    for (int i = 0; i < 200 && !QFileInfo::exists(path); ++i) QThread::msleep(25);
    return QFileInfo::exists(path);
}

}  // namespace

class ShellTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_tmp;
    // Holds a copy of ENG.dat under Languages, made in initTestCase.
    QString m_appDir;   // program folder with the shipped languages
    QString m_dataDir;  // where Config.ini lives
    QString m_home;

    // m_dataDir ends with a separator, so the file name is appended directly.
    QString Ini() const { return m_dataDir + "Config.ini"; }
    void WriteIni(const QByteArray& text) { QVERIFY(testsupport::WriteAll(Ini(), text)); }

private slots:
    void initTestCase() {
        QVERIFY(m_tmp.isValid());
        m_appDir = m_tmp.filePath("app/");
        // Only English is copied into the program folder, so any other language code finds no
        // language file.
        QDir().mkpath(m_appDir + "Languages");
        QVERIFY(QFile::copy(DOKUMO_SOURCE_DIR "/languages/ENG.dat", m_appDir + "Languages/ENG.dat"));
        m_home = m_tmp.filePath("home");
        QDir().mkpath(m_home);
        // HOME, XDG_CONFIG_HOME and the log folder all point into the temporary folder, so the
        // code under test never reads or writes the user's real folders.
        qputenv("HOME", QFile::encodeName(m_home));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home + "/.config"));
        qputenv("DOKUMO_LOG_DIR", QFile::encodeName(m_tmp.filePath("log")));
    }

    void init() {
        // Each test function gets a data folder named after itself, emptied first, so settings
        // files from one test never leak into another.
        m_dataDir = m_tmp.filePath(QStringLiteral("data%1/").arg(QTest::currentTestFunction()));
        QDir(m_dataDir).removeRecursively();
        QDir().mkpath(m_dataDir);
        // Documents is removed before every test, so only documentsFolderGivesDefaultOutput, which
        // creates it again, sees it.
        QDir(m_home + "/Documents").removeRecursively();
    }

    void trailingSeparatorRule_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // An empty or blank path stays empty instead of becoming a lone separator.
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blank") << "   " << "";
        QTest::newRow("plain") << "/a/b" << "/a/b/";
        QTest::newRow("slash kept") << "/a/b/" << "/a/b/";
        // An existing backslash counts as a trailing separator, so no slash is added after it.
        QTest::newRow("backslash kept") << "C:\\out\\" << "C:\\out\\";
    }
    void trailingSeparatorRule() {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(WithTrailingSeparator(path), expected);
    }

    void missingFileGivesDefaultsAndSaveCreatesIt() {
        TLanguageMgr languages;
        TProductConfig config(m_appDir, m_dataDir);
        // There is no Config.ini, so every value must come from the built-in defaults.
        config.Load(languages);
        QCOMPARE(config.ProductID, 417);
        QCOMPARE(config.DefLanguage, QString("ENG"));
        QCOMPARE(config.DefSkinDir, QString("English"));
        QCOMPARE(config.MutexName, QString("VH_Dokword"));
        QVERIFY(config.ShowScanForm);
        QVERIFY(config.CustomPath);
        QCOMPARE(config.InFormat, ffPdf);
        QCOMPARE(config.OutFormat, ffWord);
        QCOMPARE(config.ProductTitle, QString("Varnhold Dokumo"));
        QCOMPARE(config.AppTitle, "Varnhold Dokumo " + AppShortVersion());
        // The short version is expected to be exactly five characters long.
        QCOMPARE(AppShortVersion().size(), 5);
        QCOMPARE(config.SkinPath, QString("skin/English/"));
        // No Documents folder: the data folder's "Output", created at once.
        QCOMPARE(config.CustomDir, m_dataDir + "Output/");
        QVERIFY(QFileInfo(m_dataDir + "Output").isDir());
        // DefaultOutputFolder gives the same folder without the trailing separator.
        QCOMPARE(config.DefaultOutputFolder(), m_dataDir + "Output");
        QVERIFY(config.InitDir.isEmpty());  // neither Sample/ nor Documents exist

        // Loading alone must not create the settings file.
        QVERIFY(!QFileInfo::exists(Ini()));
        config.Save();
        TIniFile ini(Ini());
        QCOMPARE(ini.ReadString("output", "customdir", "?"), m_dataDir + "Output/");
        QCOMPARE(ini.ReadString("Format", "OutFormat", "?"), QString("ffWord"));
        QCOMPARE(ini.ReadString("OTHER", "ShowScanForm", "?"), QString("1"));
        // ProductID is read but never written back by Save.
        QCOMPARE(ini.ReadString("SYSTEM", "ProductID", "absent"), QString("absent"));
    }

    void documentsFolderGivesDefaultOutput() {
        QDir().mkpath(m_home + "/Documents");
        TLanguageMgr languages;
        TProductConfig config(m_appDir, m_dataDir);
        config.Load(languages);
        // MyDocumentsFolder follows HOME, which initTestCase moved into the temporary folder.
        QCOMPARE(TProductConfig::MyDocumentsFolder(), m_home + "/Documents/");
        // With Documents present, the output folder is a product-named subfolder there, created
        // while loading.
        QCOMPARE(config.CustomDir, m_home + "/Documents/Varnhold Dokumo/");
        QCOMPARE(config.InitDir, m_home + "/Documents/");
        QVERIFY(QFileInfo(m_home + "/Documents/Varnhold Dokumo").isDir());
    }

    void valuesAreReadWithoutLetterCase() {
        const QString custom = m_tmp.filePath("custom");
        QDir().mkpath(custom);
        QDir().mkpath(custom + "-slash");
        // Section and key names use mixed case throughout, productid is written in hexadecimal,
        // and the custom folder has no trailing separator.
        WriteIni("[system]\nproductid=0x20\ndeflanguage=ENG\n[Other]\nSHOWSCANFORM=7\nmutexname=Mine\n"
                 "[OUTPUT]\nCustomPath=0\nCustomDir=" + custom.toUtf8() + "\n[format]\noutformat=ffHtml\n");
        TLanguageMgr languages;
        TProductConfig config(m_appDir, m_dataDir);
        config.Load(languages);
        // 0x20 is read as hexadecimal, giving 32.
        QCOMPARE(config.ProductID, 0x20);
        QVERIFY(config.ShowScanForm);  // any non-zero integer is true
        QCOMPARE(config.MutexName, QString("Mine"));
        QVERIFY(!config.CustomPath);
        QCOMPARE(config.CustomDir, custom + "/");  // trailing separator added
        QCOMPARE(config.OutFormat, ffHtml);

        // The file is rewritten so that LoadRest alone must pick up the new folder, this time
        // already ending in a separator.
        WriteIni("[OUTPUT]\nCustomDir=" + custom.toUtf8() + "-slash/\n");
        // LoadRest reloads the values without the language step and keeps the existing separator
        // instead of adding a second one.
        config.LoadRest();
        QCOMPARE(config.CustomDir, custom + "-slash/");
    }

    void outFormatNamingNothingGivesPdf() {
        WriteIni("[Format]\nOutFormat=ffNothing\nInFormat=\n");
        TLanguageMgr languages;
        TProductConfig config(m_appDir, m_dataDir);
        config.Load(languages);
        // An output format named ffNothing is replaced by PDF, and an empty input format also
        // gives PDF.
        QCOMPARE(config.OutFormat, ffPdf);
        QCOMPARE(config.InFormat, ffPdf);
        config.Save();
        // The corrected output format is what Save writes back.
        QCOMPARE(TIniFile(Ini()).ReadString("Format", "OutFormat", "?"), QString("ffPdf"));
    }

    void duplicateKeysFirstCountsAndOthersSurviveSave() {
        // Two DefSkinDir lines and a section the configuration does not know about, to check what
        // Load takes and what Save keeps.
        WriteIni("; comment\n[SYSTEM]\nDefSkinDir=First\nDefSkinDir=Second\n[DownloadedUpdate]\nVersion=2.0\n");
        TLanguageMgr languages;
        TProductConfig config(m_appDir, m_dataDir);
        config.Load(languages);
        QCOMPARE(config.DefSkinDir, QString("First"));
        config.Save();
        const QByteArray saved = testsupport::ReadAll(Ini());
        // After saving only one DefSkinDir line remains, while the unknown DownloadedUpdate
        // section is carried through unchanged.
        QCOMPARE(saved.count("DefSkinDir"), 1);
        QCOMPARE(TIniFile(Ini()).ReadString("DownloadedUpdate", "Version", "?"), QString("2.0"));
    }

    void binaryGarbageGivesDefaults() {
        QByteArray garbage;
        for (int i = 0; i < 4096; ++i) garbage += char((i * 7919) & 0xFF);
        // The file is not text in INI form at all, so loading must fall back to defaults rather
        // than fail.
        WriteIni(garbage);
        TLanguageMgr languages;
        TProductConfig config(m_appDir, m_dataDir);
        config.Load(languages);
        QCOMPARE(config.ProductID, 417);
        QCOMPARE(config.MutexName, QString("VH_Dokword"));
    }

    // A settings file that cannot be written (no room left for it: a file
    // size limit, which binds root too) makes Save fail and keeps the file.
    void unwritableFileFailsSaveAndStaysUnchanged() {
        WriteIni("[SYSTEM]\nDefLanguage=ENG\n");
        TLanguageMgr languages;
        TProductConfig config(m_appDir, m_dataDir);
        config.Load(languages);
        // One value is changed so Save has something different to write.
        config.ShowScanForm = false;
        rlimit saved{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
        rlimit tiny = saved;
        // The soft file size limit of 16 bytes is too small for the full settings, so the write
        // must fail partway.
        tiny.rlim_cur = 16;
        // Ignoring SIGXFSZ turns going over the limit into a failed write instead of killing the
        // test process.
        const sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
        QVERIFY(setrlimit(RLIMIT_FSIZE, &tiny) == 0);
        bool threw = false;
        try {
            config.Save();
        } catch (const EDokumoError&) {
            threw = true;
        }
        // SaveAtExit is called while the limit still applies; it must report failure instead of
        // throwing.
        const bool savedAtExit = config.SaveAtExit();
        // The limit and signal handler are restored before any QVERIFY, since a failed check
        // returns at once and would leave them in place for later tests.
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, oldHandler);
        QVERIFY(threw);
        QVERIFY(!savedAtExit);
        // The original file is still whole after the failed save.
        QCOMPARE(testsupport::ReadAll(Ini()), QByteArray("[SYSTEM]\nDefLanguage=ENG\n"));
        // No temporary or partial file is left beside Config.ini, hidden files included.
        QCOMPARE(QDir(m_dataDir).entryList(QDir::Files | QDir::Hidden), QStringList{"Config.ini"});
    }

    // The settings folder's place is taken by a file: Save fails.
    void settingsFolderBelowAFileFailsSave() {
        QVERIFY(testsupport::WriteAll(m_tmp.filePath("blocker"), "x"));
        TLanguageMgr languages;
        // The data folder lies below a plain file, so it can never be created.
        TProductConfig config(m_appDir, m_tmp.filePath("blocker/data/"));
        config.Load(languages);
        QVERIFY_THROWS_EXCEPTION(EDokumoError, config.Save());
        // The failed save leaves the blocking file untouched.
        QCOMPARE(testsupport::ReadAll(m_tmp.filePath("blocker")), QByteArray("x"));
    }

    void valueWithLineBreakIsNotStored() {
        TIniFile ini(Ini());
        ini.WriteString("OTHER", "InitDir", "/ok/");
        // A value containing line breaks is refused, so the first value stays and no [SYSTEM]
        // section appears.
        ini.WriteString("OTHER", "InitDir", "/evil\n[SYSTEM]\nProductID=1");
        QCOMPARE(ini.ReadString("OTHER", "InitDir", "?"), QString("/ok/"));
        QCOMPARE(ini.ReadString("SYSTEM", "ProductID", "absent"), QString("absent"));
    }

    // Every property of the four settings survives a save and a load into a
    // fresh job; other sections of the file stay.
    void formatSettingsRoundTrip() {
        WriteIni("[SYSTEM]\nDefLanguage=ENG\n");
        TDokumoProj saved;
        saved.HtmlSetting()->SetImageRatio(55);
        saved.HtmlSetting()->SetHyperLink(false);
        saved.HtmlSetting()->SetGenImage(true);
        saved.HtmlSetting()->SetBackGround(0x123456);
        saved.ExcelSetting()->SetMode(false);
        saved.ExcelSetting()->SetEachPageToSingle(false);
        saved.ExcelSetting()->SetOnlyRetainContent(true);
        TPDFtoEPUBSetting* epub = saved.EpubSetting();
        epub->SetBothTextAndImage(true);
        epub->SetGenLink(true);
        epub->SetGenImage(true);
        epub->SetBookCover(true);
        epub->SetImagePath(QStringLiteral("/home/u/Bilder/Umschlag ä.png"));
        epub->SetTextColorIsCustom(true);
        // 0xFF000008 as a signed 32-bit int is -16777208, the text expected in the file below.
        epub->SetTextColor(static_cast<int>(0xFF000008u));  // a system colour: negative as int
        epub->SetBackColor(0x00AA00);
        epub->SetBackColorIsCustom(true);
        saved.ImageSetting()->SetEachPageAsAnImage(false);
        saved.ImageSetting()->SetImageType(3);
        TIniFile ini(Ini());
        // Only the four settings sections are written into the existing file; the [SYSTEM] line
        // written above must survive.
        SaveFormatSettings(ini, saved);

        TDokumoProj loaded;
        LoadFormatSettings(ini, loaded);
        const QList<QPair<TSetting*, TSetting*>> pairs = {{saved.HtmlSetting(), loaded.HtmlSetting()},
                                                          {saved.ExcelSetting(), loaded.ExcelSetting()},
                                                          {saved.EpubSetting(), loaded.EpubSetting()},
                                                          {saved.ImageSetting(), loaded.ImageSetting()}};
        // For each pair the saved and loaded objects are of the same class, so one metaObject
        // serves both.
        for (const auto& [from, to] : pairs) {
            const QMetaObject* meta = from->metaObject();
            // Starting at propertyOffset compares only the properties the setting class declares
            // itself, skipping inherited ones such as QObject's objectName.
            for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
                const QMetaProperty p = meta->property(i);
                QVERIFY2(p.read(from) == p.read(to), qPrintable(QString::fromLatin1(meta->className()) + u'.' +
                                                                QLatin1String(p.name())));
            }
        }
        const TIniFile file(Ini());
        QCOMPARE(file.ReadString("SYSTEM", "DefLanguage", "?"), QString("ENG"));
        // Booleans are stored as 0 and 1, not as words.
        QCOMPARE(file.ReadString("ExcelSetting", "EachPageToSingle", "?"), QString("0"));
        QCOMPARE(file.ReadString("EpubSetting", "TextColor", "?"), QString("-16777208"));
        // The path with spaces and a non-ASCII letter is read back exactly as set.
        QCOMPARE(file.ReadString("EpubSetting", "ImagePath", "?"), epub->ImagePath());
    }

    // A value that does not read as the property's kind keeps the default;
    // the good values beside it are still taken.
    void badFormatSettingFallsBackToDefault_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("Boolean as a word") << QByteArray("[ExcelSetting]\nMode=yes") << "ExcelSetting" << "Mode" << QVariant(true);
        // For a Boolean only 0 and 1 are valid, so 2 keeps the default of true.
        QTest::newRow("Boolean out of range") << QByteArray("[ExcelSetting]\nEachPageToSingle=2") << "ExcelSetting"
                                             << "EachPageToSingle" << QVariant(true);
        QTest::newRow("negative percent") << QByteArray("[HtmlSetting]\nImageRatio=-5") << "HtmlSetting" << "ImageRatio"
                                          << QVariant(100u);
        QTest::newRow("percent not a number") << QByteArray("[HtmlSetting]\nImageRatio=abc") << "HtmlSetting"
                                              << "ImageRatio" << QVariant(100u);
        // 3.5 is not a whole number, so ImageType stays 0.
        QTest::newRow("fraction") << QByteArray("[ImageSetting]\nImageType=3.5") << "ImageSetting" << "ImageType"
                                  << QVariant(0);
        QTest::newRow("empty Boolean") << QByteArray("[EpubSetting]\nBookCover=") << "EpubSetting" << "BookCover"
                                       << QVariant(false);
        // Section and key names in lower case still match, and a valid value is taken.
        QTest::newRow("good value, other case") << QByteArray("[htmlsetting]\nhyperlink=0") << "HtmlSetting"
                                                << "HyperLink" << QVariant(false);
        // A colour may be written in hexadecimal.
        QTest::newRow("hexadecimal colour") << QByteArray("[EpubSetting]\nTextColor=0x00FF00") << "EpubSetting"
                                            << "TextColor" << QVariant(0x00FF00);
    }
    void badFormatSettingFallsBackToDefault() {
        QFETCH(QByteArray, line);
        QFETCH(QString, section);
        QFETCH(QString, property);
        QFETCH(QVariant, expected);
        // A valid line in another section comes after the row's line, so the test also shows that
        // one bad value does not stop the rest from loading.
        WriteIni(line + "\n[ImageSetting]\nEachPageAsAnImage=0\n");
        TIniFile ini(Ini());
        TDokumoProj job;
        LoadFormatSettings(ini, job);
        // Picks the setting object by the row's section name; any name not listed falls through to
        // the image setting.
        TSetting* setting = section == "HtmlSetting"    ? static_cast<TSetting*>(job.HtmlSetting())
                            : section == "ExcelSetting" ? static_cast<TSetting*>(job.ExcelSetting())
                            : section == "EpubSetting"  ? static_cast<TSetting*>(job.EpubSetting())
                                                        : static_cast<TSetting*>(job.ImageSetting());
        // The property is read through the meta-object by name, so one comparison covers the
        // Boolean, unsigned and int properties.
        QCOMPARE(setting->property(property.toLatin1().constData()), expected);
        QVERIFY(!job.ImageSetting()->EachPageAsAnImage());
    }

    void setLanguageWithCurrentCodeChangesNothing() {
        WriteIni("[SYSTEM]\nDefLanguage=ENG\nDefSkinDir=Custom\n");
        TLanguageMgr languages;
        TProductConfig config(m_appDir, m_dataDir);
        config.Load(languages);
        const QByteArray before = testsupport::ReadAll(Ini());
        // Choosing the language already in use leaves the skin folder and the file untouched; the
        // byte comparison checks that nothing is rewritten.
        config.SetLanguage("ENG", languages);
        QCOMPARE(config.DefSkinDir, QString("Custom"));
        QCOMPARE(testsupport::ReadAll(Ini()), before);
    }

    void setLanguageChoosesAndWritesSkin_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("skin");
        // Each code maps to a fixed skin folder; codes not listed get Default.
        QTest::newRow("CHS") << "CHS" << "DefaultTraditional";
        QTest::newRow("CHT") << "CHT" << "Chinese(T)";
        QTest::newRow("ZHH") << "ZHH" << "Chinese(T)";
        QTest::newRow("ESM") << "ESM" << "Spanish";
        QTest::newRow("JPN") << "JPN" << "Japanese";
        QTest::newRow("other") << "KOR" << "Default";
        // An empty code keeps the English folder that Load chose by default.
        QTest::newRow("empty keeps folder") << "" << "English";
    }
    void setLanguageChoosesAndWritesSkin() {
        QFETCH(QString, code);
        QFETCH(QString, skin);
        TLanguageMgr languages;
        TProductConfig config(m_appDir, m_dataDir);
        config.Load(languages);
        config.SetLanguage(code, languages);
        QCOMPARE(config.DefLanguage, code);
        QCOMPARE(config.DefSkinDir, skin);
        QCOMPARE(config.SkinPath, "skin/" + skin + "/");
        // SetLanguage writes the chosen skin folder to the file at once, with no separate Save.
        QCOMPARE(TIniFile(Ini()).ReadString("SYSTEM", "DefSkinDir", "?"), skin);
        // No file for the code: nothing selected, titles fall back to the bare maker name.
        QCOMPARE(languages.CurrentIndex(), -1);
    }

    void customizationThroughUtilities() {
        TCustomization shipped;
        // The shipped customization file is expected to turn updates off and give an https home
        // page.
        QVERIFY(shipped.Load(DOKUMO_SOURCE_DIR "/platform/data/Customization.xml"));
        QVERIFY(!shipped.EnableUpdate());
        QVERIFY(shipped.HomePage.startsWith("https://"));

        const QString file = m_tmp.filePath("Customization.xml");
        testsupport::WriteAll(file,
                              "<customization><Language code='ENG'><Value key='EnableUpdate'>1</Value>"
                              "<Value key='HomePage'>https://eng.example/</Value></Language>"
                              "<Language code='fra'><Value key='enableupdate'>yes</Value>"
                              "<Value key='HomePage'>https://fra.example/</Value></Language></customization>");
        TCustomization custom;
        QVERIFY(custom.Load(file));
        // Before any SelectLanguage, the ENG block is in effect, where EnableUpdate is exactly 1.
        QVERIFY(custom.EnableUpdate());
        QCOMPARE(custom.HomePage, QString("https://eng.example/"));
        custom.SelectLanguage("fra");
        // The code is stored in capitals, so the lower-case "fra" in the file still matches.
        QCOMPARE(custom.Language(), QString("FRA"));
        QVERIFY(!custom.EnableUpdate());  // only exactly "1" is on
        QCOMPARE(custom.HomePage, QString("https://fra.example/"));
        // A key missing from the selected language block reads as empty.
        QVERIFY(custom.SupportPage.isEmpty());
        custom.SelectLanguage("XYZ");  // not a customization language
        QCOMPARE(custom.Language(), QString("FRA"));

        TCustomization missing;
        // A missing file makes Load return false and leaves updates off and the pages empty.
        QVERIFY(!missing.Load(m_tmp.filePath("none.xml")));
        QVERIFY(!missing.EnableUpdate());
        QVERIFY(missing.HomePage.isEmpty());
    }

    void runLogLinesAndSizeGuard() {
        // The log writer lives in a shared library that is loaded from the build's output folder.
        QVERIFY(RunLog::OpenLibrary(DOKUMO_DIST "/libVH_HeapLog.so"));
        const QString log = RunLog::LogFilePath(m_dataDir);
        // The log path follows DOKUMO_LOG_DIR from initTestCase, not the data folder passed in.
        QCOMPARE(log, m_tmp.filePath("log") + "/log.txt");
        RunLog::WriteStartLines("Varnhold Dokumo", "1.0.0");
        RunLog::WriteCommandLine("/opt/dokumo/Dokumo", "");
        RunLog::WriteEndLines("Varnhold Dokumo");
        const QByteArray text = testsupport::ReadAll(log);
        QVERIFY(text.contains("-----------Varnhold Dokumo Start Version:[1.0.0]-------------\n"));
        // Each argument is written as its index, a colon and the value, with nothing in between;
        // an empty second argument gives "1:".
        QVERIFY(text.contains("0:/opt/dokumo/Dokumo1:\n"));
        QVERIFY(text.contains("-------------------Varnhold Dokumo End.------------------------\n"));

        const QString big = m_tmp.filePath("big.txt");
        const struct {
            qint64 size;
            bool kept;
        } rows[] = {{5 * 1048576LL, false}, {5 * 1048576LL - 1, true}, {0, true}};
        for (const auto& row : rows) {
            QFile f(big);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // resize gives the exact size without writing content.
            QVERIFY(f.resize(row.size));
            f.close();
            RunLog::GuardLogSize(big);
            QCOMPARE(QFileInfo::exists(big), row.kept);
        }
    }

    void caughtExceptionLeavesStackTrace() {
        QVERIFY(RunLog::OpenLibrary(DOKUMO_DIST "/libVH_HeapLog.so"));
        const QString log = RunLog::LogFilePath(m_dataDir);
        ExceptionTrace::SetEnabled(true);
        try {
            // While tracing is on, a thrown exception is logged with its type and call stack even
            // though it is caught at once.
            throw std::out_of_range("traced");
        } catch (const std::out_of_range&) {
        }
        // After tracing is switched off, the second exception must leave no line in the log.
        ExceptionTrace::SetEnabled(false);
        try {
            throw std::length_error("not traced");
        } catch (const std::length_error&) {
        }
        const QByteArray text = testsupport::ReadAll(log);
        QVERIFY(text.contains("Exception std::out_of_range raised; call stack:\n  "));
        // The call stack is expected to name the test executable.
        QVERIFY(text.contains("dokumo_shell_test"));
        QVERIFY(!text.contains("std::length_error"));
    }

    void crashWritesDumpAndStartsErrorProgram() {
        const QString app = m_tmp.filePath("crashapp/");
        QDir().mkpath(app);
        // The library is linked into the fake program folder; the dump is expected to name it.
        QVERIFY(QFile::link(DOKUMO_DIST "/libvhBusDocImp.so", app + "libvhBusDocImp.so"));
        const QString marker = m_dataDir + "error-started";
        testsupport::WriteAll(app + "Error", "#!/bin/sh\necho \"$1\" > '" + marker.toUtf8() + "'\n");
        QFile::setPermissions(app + "Error", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // The crash happens in a forked child so the test process survives. Exit code 3 means
        // Install failed, and 4 means execution went on after the signal.
        const pid_t child = fork();
        if (child == 0) {
            if (!CrashHook::Install(app, m_dataDir, Ini())) _exit(3);
            raise(SIGSEGV);
            _exit(4);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        // The child must end by SIGSEGV itself, so after writing the dump the hook lets the signal
        // terminate the process.
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV, qPrintable(QString::number(status)));
        const QByteArray dump = testsupport::ReadAll(CrashHook::DumpFilePath(m_dataDir));
        QVERIFY(dump.startsWith("Fatal signal (signal 11)"));
        QVERIFY(dump.contains("libvhBusDocImp.so"));
        // The Error program runs apart from the crashed child, so the marker is waited for.
        QVERIFY(WaitForFile(marker));
        // QTRY_COMPARE retries until the marker holds the settings file path and a newline.
        QTRY_COMPARE(testsupport::ReadAll(marker), Ini().toUtf8() + "\n");

        // Install returns false when the program folder does not exist.
        QVERIFY(!CrashHook::Install(m_tmp.filePath("nowhere/"), m_dataDir, Ini()));
    }
};

// ShellTest has its own main function, so it builds as an executable separate from the job tests.
QTEST_GUILESS_MAIN(ShellTest)
#include "ShellTest.moc"
