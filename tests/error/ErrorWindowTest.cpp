// The error notice window and its start-up, in process and offscreen: texts
// from language files and their defaults, the configuration file rule,
// agent settings, the Details toggle and the two links.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "ErrorProgram.h"
#include "ErrorTestSupport.h"
#include "FrmError.h"
#include "UtilitiesLibrary.h"
#include "lang/LanguageMgr.h"

using errortest::WriteAll;

// Checks TfrmError and PrepareErrorProgram in-process against a program folder built in a
// temporary directory with three test language files.
class ErrorWindowTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    // The folder ends in a slash, so file names are appended directly.
    QString m_app;  // program folder: Languages, Config.ini, libVHUtilities.so

    // qFatal stops the whole run, so a renamed control fails loudly instead of leading to a null
    // dereference.
    template <typename T>
    static T* Child(QWidget* window, const char* name) {
        T* child = window->findChild<T*>(QLatin1String(name));
        if (!child) qFatal("no control %s", name);
        return child;
    }

    // Only the two folders are set, so the support page and the open handlers keep their defaults.
    TErrorWindowContext Context() const {
        TErrorWindowContext context;
        context.ProgramFolder = m_app;
        context.LogFolder = m_app + "Log/";
        return context;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_tmp.isValid());
        m_app = m_tmp.filePath("app/");
        QVERIFY(errortest::WriteLanguages(m_app));
        // The library is linked, not copied; TUtilitiesLibrary loads it from the program folder.
        QVERIFY(QFile::link(DOKUMO_DIST "/libVHUtilities.so", m_app + "libVHUtilities.so"));
        // HOME and the config folder point into the temporary folder, so the code under test never
        // sees the real user's settings.
        qputenv("HOME", QFile::encodeName(m_tmp.filePath("home")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_tmp.filePath("home/.config")));
    }

    void textsOfTheWindow_data() {
        QTest::addColumn<QString>("language");
        // The list order is the one used by the index checks below.
        QTest::addColumn<QStringList>("texts");  // caption, sorry, please, details, contact, log, close
        QTest::newRow("no language: built-in texts")
            << QString() << QStringList{"Error", "Program encountered an unknown error and closed",
                                        "Please restart the program and try again, or contact our technical support team.",
                                        "Details", "Technical Support:", "Error Log:", "Close"};
        QTest::newRow("window element by component name")
            << "ENU" << QStringList{"Program error", "The program stopped", "Start it again.", "More", "Support:",
                                    "Log:", "Done"};
        // The lower-case id relies on Select ignoring letter case; the missing sLogPath keeps
        // "Error Log:".
        QTest::newRow("window element by class and name; missing key keeps its default")
            << "deu" << QStringList{"Fehler", "Das Programm wurde beendet", "Bitte neu starten.", "Einzelheiten",
                                    "Kundendienst:", "Error Log:", QString::fromUtf8("Schlie\xc3\x9f" "en")};
        // Strings present in the file apply, while the caption and buttons keep their defaults
        // because no form element exists.
        QTest::newRow("no window element: window texts stay")
            << "FRA" << QStringList{"Error", QString::fromUtf8("Le programme s'est arr\xc3\xaat\xc3\xa9"),
                                    "Please restart the program and try again, or contact our technical support team.",
                                    "Details", "Technical Support:", "Error Log:", "Close"};
    }

    void textsOfTheWindow() {
        QFETCH(QString, language);
        QFETCH(QStringList, texts);
        TLanguageMgr languages;
        // 3 is the number of files that WriteLanguages wrote.
        QCOMPARE(languages.ScanProgramFolder(m_app), 3);
        // An empty language never reaches Select, and for every listed id Select must succeed.
        const bool selected = !language.isEmpty() && languages.Select(language);
        QCOMPARE(selected, !language.isEmpty());
        // A null language leaves every control with its built-in text.
        TfrmError window(Context(), selected ? languages.Current() : nullptr);
        QCOMPARE(window.windowTitle(), texts[0]);
        QCOMPARE(Child<QLabel>(&window, "lblSorry")->text(), texts[1]);
        QCOMPARE(Child<QLabel>(&window, "lblPlease")->text(), texts[2]);
        QCOMPARE(Child<QPushButton>(&window, "btnDetail")->text(), texts[3]);
        // Both toggle buttons carry the Details text; only one of them is visible at a time.
        QCOMPARE(Child<QPushButton>(&window, "btnDetail1")->text(), texts[3]);
        QCOMPARE(Child<QLabel>(&window, "lblErrorContact")->text(), texts[4]);
        QCOMPARE(Child<QLabel>(&window, "lblErrorLog")->text(), texts[5]);
        QCOMPARE(Child<QPushButton>(&window, "btnClose")->text(), texts[6]);
        // This is the collapsed size; opening Details adds the panel's height.
        QCOMPARE(window.size(), QSize(457, 178));
        QVERIFY(Child<QLabel>(&window, "lblSorry")->font().bold());

        // The links sit 5 px right of their captions; the log link reaches
        // to 10 px before the panel's edge.
        const QWidget* panel = Child<QWidget>(&window, "pnlDetail");
        const QLabel* contact = Child<QLabel>(&window, "lblErrorContact");
        const QLabel* contactLink = Child<QLabel>(&window, "lblContactLink");
        const QLabel* log = Child<QLabel>(&window, "lblErrorLog");
        const QLabel* logDir = Child<QLabel>(&window, "lblLogDir");
        QCOMPARE(contactLink->text(), QStringLiteral(">>"));
        QCOMPARE(contactLink->x(), contact->x() + contact->width() + 5);
        QCOMPARE(logDir->x(), log->x() + log->width() + 5);
        // The log link ends 10 px before the panel's width, so with a 400 px panel it ends at x
        // 390.
        QCOMPARE(logDir->x() + logDir->width(), panel->width() - 10);
        // The tooltip shows the full log folder, which the label may cut short.
        QCOMPARE(logDir->toolTip(), m_app + "Log/");
        QCOMPARE(contactLink->cursor().shape(), Qt::PointingHandCursor);
    }

    // The configuration comes from the argument when it names a file (its
    // extension replaced by ".ini"), else from Config.ini of the program
    // folder; each file here selects a different language.
    void configurationFile_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("configFile");
        QTest::addColumn<QString>("language");
        // The files themselves are rewritten by configurationFile for every row.
        const QString other = m_tmp.filePath("other/");
        QTest::newRow("no argument") << QString() << m_app + "Config.ini" << "DEU";
        // settings.cfg exists, so its name with ".ini" is read, and FRA shows that settings.ini
        // was used, not the ENU in settings.cfg.
        QTest::newRow("existing file, other extension") << other + "settings.cfg" << other + "settings.ini" << "FRA";
        QTest::newRow("existing .ini file") << other + "settings.ini" << other + "settings.ini" << "FRA";
        // The derived name is kept even though plain.ini is missing, and the missing file falls
        // back to ENU, as in the "no configuration file" case below.
        QTest::newRow("existing file without extension, no .ini beside it")
            << other + "plain" << other + "plain.ini" << "ENU";
        // A path that does not exist falls back to Config.ini, and so gives DEU.
        QTest::newRow("path that does not exist") << other + "absent.cfg" << m_app + "Config.ini" << "DEU";
        QTest::newRow("folder") << other << m_app + "Config.ini" << "DEU";
    }

    void configurationFile() {
        QFETCH(QString, argument);
        QFETCH(QString, configFile);
        QFETCH(QString, language);
        const QString other = m_tmp.filePath("other/");
        // Each candidate file names a different language, so reading the wrong file changes the
        // result; plain says DEU but is never read itself.
        QVERIFY(WriteAll(m_app + "Config.ini", "[System]\nDefLanguage=DEU\n"));
        QVERIFY(WriteAll(other + "settings.cfg", "[System]\nDefLanguage=ENU\n"));
        QVERIFY(WriteAll(other + "settings.ini", "[System]\nDefLanguage=FRA\n"));
        QVERIFY(WriteAll(other + "plain", "[System]\nDefLanguage=DEU\n"));

        TLanguageMgr languages;
        TUtilitiesLibrary utilities(m_app);
        const TErrorStartup startup = PrepareErrorProgram(m_app, argument, languages, utilities);
        QCOMPARE(startup.ConfigFile, configFile);
        // Every row must end with a language selected.
        QVERIFY(startup.LanguageSelected);
        QCOMPARE(languages.Current()->Id(), language);
    }

    void configurationKeys_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("language");  // empty: nothing selected
        QTest::addColumn<QString>("skin");
        // Without DefLanguage the language falls back to ENU while DefSkin is still read.
        QTest::newRow("DefLanguage missing -> ENU") << QByteArray("[System]\nDefSkin=Dark\n") << "ENU" << "Dark";
        QTest::newRow("no configuration file -> ENU") << QByteArray() << "ENU" << "English";
        // Section and key names match without regard to case, spaces around "=" are dropped, and
        // "fra" selects FRA.
        QTest::newRow("section and keys in other letter case")
            << QByteArray("[SYSTEM]\ndeflanguage = fra\nDEFSKIN=Blue\n") << "FRA" << "Blue";
        // An empty value selects no language, and the skin keeps its default "English".
        QTest::newRow("empty value selects nothing") << QByteArray("[System]\nDefLanguage=\n") << QString() << "English";
        QTest::newRow("first of duplicate keys")
            << QByteArray("[System]\nDefLanguage=DEU\nDefLanguage=FRA\n") << "DEU" << "English";
    }

    void configurationKeys() {
        QFETCH(QByteArray, config);
        QFETCH(QString, language);
        QFETCH(QString, skin);
        // The file is removed first so that the row with a null config truly has none; an empty
        // but non-null array would still write a file.
        QFile::remove(m_app + "Config.ini");
        if (!config.isNull()) QVERIFY(WriteAll(m_app + "Config.ini", config));
        TLanguageMgr languages;
        TUtilitiesLibrary utilities(m_app);
        const TErrorStartup startup = PrepareErrorProgram(m_app, QString(), languages, utilities);
        QCOMPARE(startup.LanguageSelected, !language.isEmpty());
        if (!language.isEmpty()) QCOMPARE(languages.Current()->Id(), language);
        QCOMPARE(startup.Config.DefSkin, skin);
        // The log folder is the program folder plus "Log/" whatever the configuration says.
        QCOMPARE(startup.LogFolder, m_app + "Log/");
    }

    void longValuesAreCut() {
        QVERIFY(WriteAll(m_app + "Config.ini", "[System]\nDefSkin=" + QByteArray(3000, 'x') + "\n"));
        // A 3000-character value keeps one character fewer than kConfigValueBuffer.
        QCOMPARE(TErrorConfig::Read(m_app + "Config.ini").DefSkin, QString(kConfigValueBuffer - 1, u'x'));
    }

    void agentSettings() {
        // These lines test keys in other letter case, spaces around values, the {PLAIN} form
        // decoded by the library, an unknown form and AutoUpdate=0.
        QVERIFY(WriteAll(m_app + "Agent.ini",
                         "[Agent]\nSupportPage = {PLAIN}  https://support.example.com/dokumo  \n"
                         "helppage=https://help.example.com\nAutoUpdate=0\nOrderPage={UNKNOWN}abc\n"));
        TUtilitiesLibrary utilities(m_app);
        QVERIFY(utilities.IsLoaded());
        const TAgentSettings agent = TAgentSettings::Read(m_app + "Agent.ini", utilities);
        QCOMPARE(agent.SupportPage, QStringLiteral("https://support.example.com/dokumo"));
        QCOMPARE(agent.HelpPage, QStringLiteral("https://help.example.com"));
        QVERIFY(agent.OrderPage.isEmpty());  // a form the library cannot read
        QVERIFY(!agent.AutoUpdate);

        // Without the library every value stays empty and nothing is opened.
        TUtilitiesLibrary missing(m_tmp.filePath("nolibrary/"));
        QVERIFY(!missing.IsLoaded());
        const TAgentSettings empty = TAgentSettings::Read(m_app + "Agent.ini", missing);
        QVERIFY(empty.SupportPage.isEmpty());
        // Without the library AutoUpdate keeps its default, true.
        QVERIFY(empty.AutoUpdate);
        QVERIFY(!missing.OpenUrl(QStringLiteral("https://support.example.com")));
    }

    void detailsTwiceRestoresHeight() {
        TfrmError window(Context(), nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* details = Child<QPushButton>(&window, "btnDetail");
        auto* details1 = Child<QPushButton>(&window, "btnDetail1");
        auto* close = Child<QPushButton>(&window, "btnClose");
        auto* panel = Child<QWidget>(&window, "pnlDetail");
        const int height = window.height();
        const QPoint closeAt = close->pos();

        // Two rounds catch sizes or positions that are not fully restored after the first
        // collapse.
        for (int round = 0; round < 2; ++round) {
            QTest::mouseClick(details, Qt::LeftButton);
            QVERIFY(window.DetailsShown());
            QVERIFY(panel->isVisible() && details1->isVisible() && !details->isVisible());
            QCOMPARE(window.height(), height + panel->height());
            // The panel sits 10 px right of btnDetail and 10 px below it; bottom() is y + height -
            // 1, hence the + 1.
            QCOMPARE(panel->pos(), QPoint(details->x() + 10, details->geometry().bottom() + 1 + 10));
            QCOMPARE(close->pos(), closeAt + QPoint(0, panel->height()));
            QVERIFY(!panel->geometry().intersects(close->geometry()));
            QVERIFY(window.rect().contains(panel->geometry()));

            QTest::mouseClick(details1, Qt::LeftButton);
            QVERIFY(!window.DetailsShown());
            QVERIFY(!panel->isVisible() && details->isVisible() && !details1->isVisible());
            QCOMPARE(window.height(), height);
            QCOMPARE(close->pos(), closeAt);
        }
        // After both rounds the height is back to the collapsed 178.
        QCOMPARE(window.height(), 178);
    }

    void links() {
        QStringList opened;
        TErrorWindowContext context = Context();
        context.SupportPage = QStringLiteral("https://support.example.com/dokumo");
        // The handlers record each request in order instead of opening anything.
        context.OpenUrl = [&opened](const QString& url) { opened << "url " + url; };
        context.OpenFolder = [&opened](const QString& folder) { opened << "folder " + folder; };
        // The log folder is removed so that the first log-link click finds no folder.
        QDir(m_app + "Log").removeRecursively();
        TfrmError window(context, nullptr);
        window.show();
        // Details are opened so that the link labels are shown and can take clicks.
        window.ToggleDetails();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QTest::mouseClick(Child<QLabel>(&window, "lblContactLink"), Qt::LeftButton);
        // No log folder yet: the program folder is opened instead.
        QTest::mouseClick(Child<QLabel>(&window, "lblLogDir"), Qt::LeftButton);
        QVERIFY(QDir().mkpath(m_app + "Log"));
        QTest::mouseClick(Child<QLabel>(&window, "lblLogDir"), Qt::LeftButton);
        // Not a link: nothing happens.
        QTest::mouseClick(Child<QLabel>(&window, "lblErrorLog"), Qt::LeftButton);
        // Three entries in this order: the support page, the program folder in place of the
        // missing log folder, then the log folder; the caption click adds nothing.
        QCOMPARE(opened, (QStringList{"url https://support.example.com/dokumo", "folder " + m_app,
                                      "folder " + m_app + "Log/"}));

        QTest::mouseClick(Child<QPushButton>(&window, "btnClose"), Qt::LeftButton);
        // Close hides the window.
        QVERIFY(!window.isVisible());
    }

    void skinFolderAndStyleSheet() {
        const QString app = m_tmp.filePath("skinapp/");
        // The skin folder is lower-case "skin", unlike the "Skin" setting below.
        QVERIFY(QDir().mkpath(app + "skin/English"));
        // The configured "Skin" finds the installed "skin" folder.
        QCOMPARE(ErrorSkinFolder(app, "Skin", "English"), app + "skin/English/");
        // An absolute skin setting is used as it stands, with the skin name and a slash appended.
        QCOMPARE(ErrorSkinFolder(app, "/opt/skins", "Dark"), QStringLiteral("/opt/skins/Dark/"));
        // Without its own sheet in the skin the notice keeps its built-in look.
        QVERIFY(ErrorStyleSheet(app + "skin/English/").contains("#pnlDetail"));
        QVERIFY(WriteAll(app + "skin/English/Error.qss", "#lblSorry { color: red; }"));
        QCOMPARE(ErrorStyleSheet(app + "skin/English/"), QStringLiteral("#lblSorry { color: red; }"));
    }
};

// QTEST_MAIN gives the widgets their QApplication.
QTEST_MAIN(ErrorWindowTest)
#include "ErrorWindowTest.moc"
