// The online update offscreen: due rule, what's new, skip version, refusal
// of unverifiable setups, and whole runs against a local nginx over https.
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <memory>

#include "TestServers.h"
#include "lang/LanguageMgr.h"
#include "shell/IniFile.h"
#include "ui/MessageBox.h"
#include "ui/UpdateWindow.h"
#include "update/HttpThreadPool.h"
#include "update/TcpConnection.h"
#include "update/UpdateLaunch.h"

namespace {

// Ini section holding the update settings this test reads and writes: UpdatePeriod,
// LastUpdateTime, UpdateUrl, SkipVersion and DefLanguage.
const QString kSystem = QStringLiteral("SYSTEM");

// Hex SHA-256 of the given bytes (lowercase, as QByteArray::toHex gives), the form put into
// ExeSha256; hashing the text plus "x" gives a well-formed but mismatching value.
QString Sha256Hex(const std::string& content) {
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(content), QCryptographicHash::Sha256).toHex());
}

}  // namespace

// Qt Test fixture: initTestCase starts one nginx and installs a message box hook shared by every
// test; init gives each test a fresh application folder with the English language file and its own
// Config.ini; cleanup deletes any update window left open and shuts the HTTP thread pool, so no
// request outlives its test.
class UpdateWindowTest : public QObject {
    Q_OBJECT

private:
    // Started once for the whole run, so files added by one test stay served to the later ones.
    TNginx m_nginx;
    // Recreated in init, so each test starts with an empty Config.ini, marker and setup file.
    std::unique_ptr<QTemporaryDir> m_appDir;
    std::unique_ptr<TIniFile> m_ini;
    // Every message box the code under test would have shown, in order, captured by the hook
    // instead of being displayed.
    QList<TMessageBoxCall> m_boxes;
    // What the hook answers for each box; tests switch it to mrNo or mrYes to steer a question.
    int m_answer = mrOk;
    // File the setup script writes its arguments to; its existence proves the setup was launched.
    QString m_marker;

    // Ends with a slash, since callers append file names directly.
    QString AppDir() const { return m_appDir->path() + QLatin1Char('/'); }
    // Private download folders in the temporary folder; compared before and after a cancelled
    // download to see that none is left behind.
    static QStringList DownloadFolders() {
        return QDir(QDir::tempPath()).entryList({QStringLiteral("dokumo-update-*")}, QDir::Dirs);
    }
    // Product id "417" is the folder that ServeAnswer puts the answer under.
    TUpdateContext Context() { return {m_ini.get(), AppDir(), QStringLiteral("417")}; }
    QString Https(const std::string& path) const { return QString::fromStdString(m_nginx.Https(path)); }

    // The server's answer at /files/update-<name>.xml; the template names it
    // through the product id and version, as a real template would.
    void ServeAnswer(const std::string& xml) {
        // Stored under the running version's text, so the path matches what the template expands
        // to; the two %s in the URL take the product id and then the version.
        m_nginx.AddFile("files/update/417/" + UpdateVersionText().toStdString() + ".xml", xml);
        m_ini->WriteString(kSystem, QStringLiteral("UpdateUrl"), Https("/files/update/%s/%s.xml"));
    }
    static std::string Answer(const std::string& exeUrl, const std::string& sha, int versions) {
        std::string xml = "<?xml version=\"1.0\"?><Update><ExeUrl>" + exeUrl + "</ExeUrl>";
        if (!sha.empty()) xml += "<ExeSha256>" + sha + "</ExeSha256>";
        xml += "<WhatNews>";
        for (int i = 0; i < versions; ++i)
            xml += "<V" + std::to_string(i) + "><Version>9.0.0." + std::to_string(9 - i) +
                   "</Version><Text>Fix " + std::to_string(i) + " &amp; more\nFaster &lt;tables&gt;</Text></V" +
                   std::to_string(i) + ">";
        xml += "</WhatNews></Update>";
        return xml;
    }
    // The update window once it shows `page` with the answer in; null when it never does.
    static TUpdateMainForm* WaitForPage(TUpdateMainForm::TPage page) {
        // Polls for up to ten seconds; besides the page, a progress bar maximum of 100 is taken as
        // the sign that the answer has been filled in.
        const bool shown = QTest::qWaitFor(
            [page] {
                return CurrentUpdateForm() && CurrentUpdateForm()->Page() == page &&
                       CurrentUpdateForm()->ProgressBar->maximum() == 100;
            },
            10000);
        // Read again after the wait, since a window may have been replaced while polling.
        return shown ? CurrentUpdateForm() : nullptr;
    }
    // The setup: a script that records its arguments.
    std::string SetupScript() const {
        // Shell script that prints each argument on its own line into the marker file; the comment
        // line padded with 60000 'p' puts it above kSlowFileSize, so from /slow/ its download
        // takes about a second and progress can be watched.
        return "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + m_marker.toStdString() + "'\n# " + std::string(60000, 'p') +
               "\n";
    }

private slots:
    // A failed nginx start stops the whole run with nginx's reason. The hook records each call and
    // returns m_answer as it stands at that moment.
    void initTestCase() {
        const std::string error = m_nginx.Start();
        QVERIFY2(error.empty(), error.c_str());
        SetMessageBoxHook([this](const TMessageBoxCall& call) {
            m_boxes.append(call);
            return m_answer;
        });
    }
    void init() {
        m_appDir = std::make_unique<QTemporaryDir>();
        QDir().mkpath(AppDir() + QStringLiteral("Languages"));
        // The English texts are required because the tests compare exact messages.
        QFile::copy(QStringLiteral(DOKUMO_SOURCE_DIR "/languages/ENG.dat"), AppDir() + QStringLiteral("Languages/ENG.dat"));
        TLanguageMgr::Instance().ScanProgramFolder(AppDir());
        TLanguageMgr::Instance().Select(QStringLiteral("ENG"));
        m_ini = std::make_unique<TIniFile>(AppDir() + QStringLiteral("Config.ini"));
        m_ini->WriteString(kSystem, QStringLiteral("DefLanguage"), QStringLiteral("ENG"));
        // The test CA, as a private update server's would be configured.
        m_ini->WriteString(QStringLiteral("Http"), QStringLiteral("ExtraCAFile"), QString::fromStdString(m_nginx.Pki.CaFile));
        m_boxes.clear();
        m_answer = mrOk;
        m_marker = AppDir() + QStringLiteral("setup-ran.txt");
    }
    // Deleting the current form ends a window a failed test left open; shutting the pool keeps
    // pending requests from reaching the next test.
    void cleanup() {
        delete CurrentUpdateForm();
        THttpThreadPool::Instance().Shutdown();
    }
    // Removes the hook so later boxes behave normally.
    void cleanupTestCase() { SetMessageBoxHook({}); }

    void dueRule_data() {
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("daysAgo");  // -1: no LastUpdateTime
        QTest::addColumn<bool>("newerSetupWaits");
        QTest::addColumn<bool>("due");
        QTest::newRow("period 0 never checks") << 0 << 400 << true << false;
        QTest::newRow("period 7, six days ago") << 7 << 6 << false << false;
        QTest::newRow("period 7, seven days ago") << 7 << 7 << false << true;
        QTest::newRow("period 6, six days ago") << 6 << 6 << false << true;
        QTest::newRow("period 7, never checked") << 7 << -1 << false << true;
        QTest::newRow("period 7, six days, a newer setup waits") << 7 << 6 << true << true;
    }
    void dueRule() {
        QFETCH(int, period);
        QFETCH(int, daysAgo);
        QFETCH(bool, newerSetupWaits);
        QFETCH(bool, due);
        // One "now" serves both the written time and the due check, so daysAgo counts exactly.
        const QDateTime now = QDateTime::currentDateTime();
        m_ini->WriteInteger(kSystem, QStringLiteral("UpdatePeriod"), period);
        if (daysAgo >= 0)
            m_ini->WriteString(kSystem, QStringLiteral("LastUpdateTime"), LastUpdateTimeText(now.addDays(-daysAgo)));
        if (newerSetupWaits) {
            WriteFile(AppDir().toStdString() + "setup.sh", "#!/bin/sh\n");
            m_ini->WriteString(QStringLiteral("DownloadedUpdate"), QStringLiteral("Version"), QStringLiteral("9.9.9.9"));
            m_ini->WriteString(QStringLiteral("DownloadedUpdate"), QStringLiteral("SetupFile"), AppDir() + QStringLiteral("setup.sh"));
        }
        QCOMPARE(AutomaticCheckDue(*m_ini, UpdateVersionText(), now), due);

        // The automatic run contacts the server exactly when due.
        TScriptedServer server([](int fd, const std::string&) {
            // An empty ExeUrl means nothing new, so a due run closes without offering anything.
            const std::string xml = "<?xml version=\"1.0\"?><Update><ExeUrl/></Update>";
            TScriptedServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(xml.size()) +
                                             "\r\n\r\n" + xml);
            // True: the connection is closed after the answer.
            return true;
        });
        m_ini->WriteString(kSystem, QStringLiteral("UpdateUrl"), QString::fromStdString(server.Url("/q?p=%s&v=%s")));
        QWidget owner;
        // False makes this an automatic run, which contacts the server only when due.
        RunUpdateCheck(&owner, false, Context());
        if (due) {
            // Exactly one connection: the due run asks once.
            QTRY_COMPARE_WITH_TIMEOUT(server.Connections(), 1, 10000);
            // Nothing new: the hidden window closes by itself.
            QTRY_VERIFY(CurrentUpdateForm() == nullptr);
            const QDateTime written = ParseLastUpdateTime(m_ini->ReadString(kSystem, QStringLiteral("LastUpdateTime"), {}));
            QVERIFY(written.isValid());
            // The run stamps LastUpdateTime within a minute of now.
            QVERIFY(qAbs(written.secsTo(now)) < 60);
        } else {
            // When not due, no window is created at all, and 200 ms later the server has still
            // seen no connection.
            QVERIFY(CurrentUpdateForm() == nullptr);
            QTest::qWait(200);
            QCOMPARE(server.Connections(), 0);
        }
        // Neither case shows a message box.
        QVERIFY(m_boxes.isEmpty());
    }

    void whatsNewListsEveryVersionInOrder() {
        TUpdateResponse response;
        // "\r\n\r\n" yields two items and no empty one, a lone "\r" also splits, and empty text
        // gives an empty list; <, >, &, " and ' become entities.
        response.Versions = {{QStringLiteral("3.0"), QStringLiteral("New <engine>\r\n\r\nTables & \"lists\"")},
                             {QStringLiteral("2.5"), QStringLiteral("It's faster\rSmaller")},
                             {QStringLiteral("2.0"), QString()}};
        QCOMPARE(WhatsNewHtml(response),
                 QStringLiteral("<h5><b>What's new:</b><br></h5>"
                                "<h5>Version 3.0:</h5><ul><li>New &lt;engine&gt;</li><li>Tables &amp; &quot;lists&quot;</li></ul>"
                                "<h5>Version 2.5:</h5><ul><li>It&apos;s faster</li><li>Smaller</li></ul>"
                                "<h5>Version 2.0:</h5><ul></ul>"));
        // Size text: 0 stays bare, below 1024 it is bytes with B, 1536 gives 1.5KB, and 5 shifted
        // by 30 gives 5GB.
        QCOMPARE(UpdateSizeText(0), QStringLiteral("0"));
        QCOMPARE(UpdateSizeText(1023), QStringLiteral("1023B"));
        QCOMPARE(UpdateSizeText(1024), QStringLiteral("1KB"));
        QCOMPARE(UpdateSizeText(1536), QStringLiteral("1.5KB"));
        QCOMPARE(UpdateSizeText(uint64_t(5) << 30), QStringLiteral("5GB"));
        // Only the first two %s are filled; the third stays as written.
        QCOMPARE(FormatUpdateUrl(QStringLiteral("https://u/q?id=%s&v=%s&x=%s"), QStringLiteral("417"), QStringLiteral("1.0.0.1")),
                 QStringLiteral("https://u/q?id=417&v=1.0.0.1&x=%s"));
    }

    void manualCheckShowsThreeVersionsWithThePluralHeading() {
        // A 64-character hash of 'a' only needs to look valid, since setup is never clicked here.
        ServeAnswer(Answer(m_nginx.Https("/files/setup.sh"), std::string(64, 'a'), 3));
        QWidget owner;
        RunUpdateCheck(&owner, true, Context());
        TUpdateMainForm* form = WaitForPage(TUpdateMainForm::pgWhatNew);
        QVERIFY(form);
        QVERIFY(form->isVisible());
        QVERIFY(form->btnSetup->isVisible() && form->btnSetup->isEnabled());
        // The skip button is offered on automatic runs only.
        QVERIFY(!form->btnSkipVersion->isVisible());  // manual run
        const QString text = form->WhatNewWEB->toPlainText();
        QVERIFY2(text.contains(QStringLiteral("Find new versions.")), qPrintable(text));
        // Comparing the positions checks that the versions appear newest first, as in the answer.
        const qsizetype v9 = text.indexOf(QStringLiteral("Version 9.0.0.9")), v8 = text.indexOf(QStringLiteral("Version 9.0.0.8")),
                        v7 = text.indexOf(QStringLiteral("Version 9.0.0.7"));
        QVERIFY(v9 >= 0 && v9 < v8 && v8 < v7);
        QVERIFY(text.contains(QStringLiteral("Faster <tables>")));
        QCOMPARE(form->Manager().LatestVersion(), QStringLiteral("9.0.0.9"));
    }

    void skipVersionHidesAutomaticRunsOnly() {
        ServeAnswer(Answer(m_nginx.Https("/files/setup.sh"), std::string(64, 'a'), 1));
        // Period of one day with no LastUpdateTime, so the automatic run is due.
        m_ini->WriteInteger(kSystem, QStringLiteral("UpdatePeriod"), 1);
        QWidget owner;
        // Automatic: offered with the skip button; skipping records the version.
        RunUpdateCheck(&owner, false, Context());
        TUpdateMainForm* form = WaitForPage(TUpdateMainForm::pgWhatNew);
        QVERIFY(form);
        QVERIFY(form->btnSkipVersion->isVisible());
        QVERIFY(form->WhatNewWEB->toPlainText().contains(QStringLiteral("A new version is available")));
        QTest::mouseClick(form->btnSkipVersion, Qt::LeftButton);
        QTRY_VERIFY(CurrentUpdateForm() == nullptr);
        QCOMPARE(m_ini->ReadString(kSystem, QStringLiteral("SkipVersion"), {}), QStringLiteral("9.0.0.9"));
        // The next automatic run shows nothing; a manual one shows it all the same.
        m_ini->WriteString(kSystem, QStringLiteral("LastUpdateTime"), QString());
        RunUpdateCheck(&owner, false, Context());
        // The hidden window exists at first, then closes by itself within ten seconds without
        // offering anything.
        QVERIFY(CurrentUpdateForm() != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(CurrentUpdateForm() == nullptr, 10000);
        RunUpdateCheck(&owner, true, Context());
        QVERIFY(WaitForPage(TUpdateMainForm::pgWhatNew));
    }

    void latestVersionAndFailures_data() {
        // "self-signed" is a marker rather than a path: that row points the template at the
        // self-signed port, which the test CA does not verify.
        QTest::addColumn<QString>("answerPath");  // empty: the answer of ServeAnswer
        QTest::addColumn<QString>("information");
        QTest::newRow("no update") << QString() << QStringLiteral("Your current use is the latest version!");
        QTest::newRow("not xml") << QStringLiteral("/files/text.txt") << QStringLiteral("Update failed, Please check if the Internet connection is correct.");
        QTest::newRow("missing") << QStringLiteral("/missing") << QStringLiteral("Update failed, Please check if the Internet connection is correct.");
        QTest::newRow("untrusted server") << QStringLiteral("self-signed") << QStringLiteral("Update failed, Please check if the Internet connection is correct.");
    }
    void latestVersionAndFailures() {
        QFETCH(QString, answerPath);
        QFETCH(QString, information);
        // An answer with an empty ExeUrl, which the "no update" row expects to read as the latest
        // version.
        ServeAnswer(Answer("", "", 1));
        if (answerPath == QLatin1String("self-signed"))
            m_ini->WriteString(kSystem, QStringLiteral("UpdateUrl"),
                               QStringLiteral("https://127.0.0.1:%1/files/update/%s/%s.xml").arg(m_nginx.SelfSignedPort));
        else if (!answerPath.isEmpty())
            m_ini->WriteString(kSystem, QStringLiteral("UpdateUrl"), Https(answerPath.toStdString()));
        QWidget owner;
        RunUpdateCheck(&owner, true, Context());
        TUpdateMainForm* form = WaitForPage(TUpdateMainForm::pgInformation);
        QVERIFY(form);
        QCOMPARE(form->lblInformation->text(), information);
    }

    // init writes no UpdateUrl, so there is no template to expand.
    void noUrlTemplateIsAnError() {
        QWidget owner;
        RunUpdateCheck(&owner, true, Context());
        QTRY_VERIFY(CurrentUpdateForm() == nullptr);
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].Text, QStringLiteral("The LiveUpdate.ini config file is incorrect."));
        QCOMPARE(m_boxes[0].Icon, TMessageIcon::Error);
    }

    void unverifiableSetupsAreRefused_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("no hash in the answer") << QStringLiteral("nohash");
        QTest::newRow("hash differs") << QStringLiteral("wronghash");
        QTest::newRow("setup over http") << QStringLiteral("http");
        QTest::newRow("setup from another host") << QStringLiteral("otherhost");
    }
    // Each row spoils one condition of an otherwise valid setup: hash left out, hash of other
    // bytes, plain http, or host localhost instead of the answer's 127.0.0.1. The server
    // certificate covers localhost too, so that row is refused for the differing host, not for
    // TLS.
    void unverifiableSetupsAreRefused() {
        QFETCH(QString, how);
        const std::string script = SetupScript();
        m_nginx.AddFile("files/bad-setup.sh", script);
        std::string url = m_nginx.Https("/files/bad-setup.sh"), sha = Sha256Hex(script).toStdString();
        if (how == QLatin1String("nohash")) sha.clear();
        if (how == QLatin1String("wronghash")) sha = Sha256Hex(script + "x").toStdString();
        if (how == QLatin1String("http")) url = m_nginx.Http("/files/bad-setup.sh");
        if (how == QLatin1String("otherhost"))
            url = "https://localhost:" + std::to_string(m_nginx.TlsPort) + "/files/bad-setup.sh";
        ServeAnswer(Answer(url, sha, 1));
        QWidget owner;
        RunUpdateCheck(&owner, true, Context());
        TUpdateMainForm* form = WaitForPage(TUpdateMainForm::pgWhatNew);
        QVERIFY(form);
        QTest::mouseClick(form->btnSetup, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(form->Page() == TUpdateMainForm::pgInformation, 10000);
        QCOMPARE(form->lblInformation->text(),
                 QStringLiteral("Failed to download file, Please check if the Internet connection is correct."));
        QVERIFY(!form->Downloading());
        // Refused means the script never ran and nothing was recorded for a later run.
        QVERIFY(!QFile::exists(m_marker));
        QVERIFY(m_ini->ReadString(QStringLiteral("DownloadedUpdate"), QStringLiteral("SetupFile"), {}).isEmpty());
        // Nothing of the refused file stays behind.
        const QStringList left = QDir(QDir::tempPath()).entryList({QStringLiteral("dokumo-update-*")}, QDir::Dirs);
        // Checks every leftover download folder, including those from earlier tests.
        for (const QString& folder : left)
            QVERIFY2(!QFile::exists(QDir::tempPath() + "/" + folder + "/bad-setup.sh"), qPrintable(folder));
    }

    void fullUpdateDownloadsVerifiesAndLaunches() {
        const std::string script = SetupScript();
        // Under /slow/ the transfer takes about a second, long enough for the progress text to be
        // seen.
        m_nginx.AddFile("slow/setup.sh", script);
        ServeAnswer(Answer(m_nginx.Https("/slow/setup.sh"), Sha256Hex(script).toStdString(), 2));
        QWidget owner;
        // Shown so the test can later see it hidden once the program ends.
        owner.show();
        RunUpdateCheck(&owner, true, Context());
        TUpdateMainForm* form = WaitForPage(TUpdateMainForm::pgWhatNew);
        QVERIFY(form);
        // The spy keeps the signal's argument, the path of the started setup.
        QSignalSpy started(form, &TUpdateMainForm::SetupStarted);
        // The window ends itself once the setup runs: what it showed last is taken then.
        int lastPosition = -1;
        QString lastMessage;
        // Read at signal time because the window deletes itself afterwards; form is captured by
        // value, the locals by reference.
        connect(form, &TUpdateMainForm::SetupStarted, this, [&, form] {
            lastPosition = form->ProgressBar->value();
            lastMessage = form->lblProgressMsg->text();
        });
        QTest::mouseClick(form->btnSetup, Qt::LeftButton);
        // The click switches to pgCheck at once, before any data arrives.
        QCOMPARE(form->Page(), TUpdateMainForm::pgCheck);
        QVERIFY(form->Downloading());
        // Progress shows on the window while the file arrives.
        QTRY_VERIFY_WITH_TIMEOUT(form->lblProgressMsg->text().contains(QStringLiteral("(downloaded ")), 10000);
        QVERIFY(form->lblProgressMsg->text().startsWith(QStringLiteral("Downloading update, please wait...")));
        QTRY_VERIFY_WITH_TIMEOUT(started.count() == 1, 15000);
        QCOMPARE(lastPosition, 100);
        // 58.7KB is the size text of the padded script, a little over 60000 bytes.
        QVERIFY2(lastMessage.endsWith(QStringLiteral("total 58.7KB)")), qPrintable(lastMessage));
        // Asked first, then started with the silent-install parameters.
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY(m_boxes[0].Text.startsWith(QStringLiteral("Download completed. However, the Application is running.\n")));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_marker) && QFileInfo(m_marker).size() > 0, 10000);
        QFile marker(m_marker);
        QVERIFY(marker.open(QIODevice::ReadOnly));
        const QString folder = m_appDir->path();
        // Six arguments in this order; the folder appears without a trailing slash.
        QCOMPARE(QString::fromUtf8(marker.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 QStringList({QStringLiteral("--sp-"), QStringLiteral("--silent"), folder, QStringLiteral("--liveupdate"),
                              QStringLiteral("--dir=") + folder, QStringLiteral("--lang=ENG")}));
        // Recorded for a later run, from a private folder, and the program ends.
        const QString setup = started.at(0).at(0).toString();
        QCOMPARE(m_ini->ReadString(QStringLiteral("DownloadedUpdate"), QStringLiteral("SetupFile"), {}), setup);
        QCOMPARE(m_ini->ReadString(QStringLiteral("DownloadedUpdate"), QStringLiteral("Version"), {}), QStringLiteral("9.0.0.9"));
        // The folder holding the downloaded setup must grant no group read and no read or execute
        // to others.
        QCOMPARE(QFileInfo(QFileInfo(setup).absolutePath()).permissions() & (QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup),
                 QFileDevice::Permissions());
        QTRY_VERIFY(CurrentUpdateForm() == nullptr);
        // The hidden owner is how the program's end shows here.
        QVERIFY(!owner.isVisible());

        // A setup downloaded earlier and still intact is started without a new download.
        QFile::remove(m_marker);
        m_boxes.clear();
        QWidget owner2;
        RunUpdateCheck(&owner2, true, Context());
        form = WaitForPage(TUpdateMainForm::pgWhatNew);
        QVERIFY(form);
        QSignalSpy startedAgain(form, &TUpdateMainForm::SetupStarted);
        QTest::mouseClick(form->btnSetup, Qt::LeftButton);
        // Counted right after the click with no wait: the intact earlier file is started again
        // from the same path, without downloading.
        QCOMPARE(startedAgain.count(), 1);
        QCOMPARE(startedAgain.at(0).at(0).toString(), setup);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_marker), 10000);
        // Removes the private folder kept for the reused setup.
        QDir(QFileInfo(setup).absolutePath()).removeRecursively();
    }

    void closingDuringADownloadAsks() {
        // Far bigger than kSlowFileSize, so under the rate limit it is still arriving when the
        // window is closed.
        m_nginx.AddFile("slow/big-setup.sh", std::string(400000, '#'));
        ServeAnswer(Answer(m_nginx.Https("/slow/big-setup.sh"), Sha256Hex(std::string(400000, '#')).toStdString(), 1));
        // Snapshot of the download folders, compared after the cancel.
        const QStringList foldersBefore = DownloadFolders();
        QWidget owner;
        RunUpdateCheck(&owner, true, Context());
        TUpdateMainForm* form = WaitForPage(TUpdateMainForm::pgWhatNew);
        QVERIFY(form);
        QTest::mouseClick(form->btnSetup, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(form->ProgressBar->value() > 0, 10000);
        // With mrNo the close is refused and the download goes on.
        m_answer = mrNo;
        form->close();
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].Text, QStringLiteral("Are you sure to cancel downloading update?"));
        QCOMPARE(m_boxes[0].Icon, TMessageIcon::Question);
        QVERIFY(CurrentUpdateForm() == form && form->Downloading());
        // With mrYes the download is cancelled and the window closes.
        m_answer = mrYes;
        form->close();
        QTRY_VERIFY(CurrentUpdateForm() == nullptr);
        // The cancelled download delivers nothing and records nothing.
        QTest::qWait(300);
        QVERIFY(m_ini->ReadString(QStringLiteral("DownloadedUpdate"), QStringLiteral("SetupFile"), {}).isEmpty());
        // Only the two questions: no "download completed" box follows a cancel.
        QCOMPARE(m_boxes.size(), 2);
        // Nor does it leave its private folder behind.
        QTRY_COMPARE_WITH_TIMEOUT(DownloadFolders(), foldersBefore, 10000);
    }
};

int main(int argc, char** argv) {
    // Widgets need a QApplication; qExec runs each private slot with init and cleanup around it.
    QApplication app(argc, argv);
    UpdateWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "UpdateWindowTest.moc"
