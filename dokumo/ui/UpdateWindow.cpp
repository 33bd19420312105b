/*
 * Runs the online update window: a three-page stack that checks for a new version, offers the
 * setup, downloads it with progress and starts it after checks. RunUpdateCheck creates one window,
 * hidden for automatic runs. StartCheck asks the manager and OnAnswer picks the page. OnSetup
 * either reuses a download recorded in the ini or starts a new one. OnDownloadDone checks the host
 * and hash, records the file and passes it to LaunchSetup. m_downloading gates both progress
 * updates and the cancel question in closeEvent.
 */
#include "ui/UpdateWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <cmath>

#include "jobs/DokumoError.h"
#include "lang/FormTranslator.h"
#include "lang/LanguageMgr.h"
#include "shell/IniFile.h"
#include "shell/RunLog.h"
#include "ui/MessageBox.h"
#include "update/HttpUrl.h"
#include "update/TcpConnection.h"
#include "update/UpdateLaunch.h"

namespace {

// This holds the one window RunUpdateCheck made. Because the window deletes itself on close, the
// pointer turns null and CurrentUpdateForm returns null.
QPointer<TUpdateMainForm> g_form;

const QString kSystem = QStringLiteral("SYSTEM");
// This section records the last accepted download (Version, AutoInstall, SetupFile, Sha256) so
// OnSetup can start it again without downloading.
const QString kDownloaded = QStringLiteral("DownloadedUpdate");

QString Text(const char* key, const char* fallback) {
    return LangText(QString::fromLatin1(key), QString::fromUtf8(fallback));
}

// The download's folder is private and ours alone: removed with the file.
void RemoveSetup(const QString& path) {
    // An empty path means nothing was downloaded, as when OnSetup refuses the offer before any
    // transfer.
    if (path.isEmpty()) return;
    QFile::remove(path);
    const QFileInfo info(path);
    // rmdir removes only an empty folder, and only folders named "dokumo-update-…" are tried, so a
    // setup kept elsewhere leaves its folder alone.
    if (info.dir().dirName().startsWith(QLatin1String("dokumo-update-"))) QDir().rmdir(info.absolutePath());
}

// Accepts exactly 64 characters, each a digit or a letter a–f in either case. A text of 63 or 65
// characters, or one holding a 'g', fails.
bool IsSha256Text(const QString& text) {
    if (text.size() != 64) return false;
    for (QChar c : text)
        if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))) return false;
    return true;
}

}  // namespace

TUpdateMainForm* CurrentUpdateForm() { return g_form.data(); }

// The window has a fixed size and deletes itself when closed. The manager is a child of the
// window, so it lives as long as the window does.
TUpdateMainForm::TUpdateMainForm(const TUpdateContext& context, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_context(context) {
    setObjectName(QStringLiteral("UpdateMainForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(455, 254);
    m_manager = new TLiveUpdateMgr(this);
    BuildPages();
    // Translation runs after BuildPages so that every widget it could touch already exists. The
    // button fonts are set afterwards.
    TranslateForm(this);
    for (QPushButton* button : findChildren<QPushButton*>()) {
        QFont font = button->font();
        font.setPointSize(9);
        button->setFont(font);
    }
    ShowPage(pgCheck);
}

// Stops the manager's work while the window's widgets are still alive.
TUpdateMainForm::~TUpdateMainForm() { m_manager->CancelAll(); }

void TUpdateMainForm::BuildPages() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);
    auto button = [](QWidget* parent, const char* name, const QString& text) {
        auto* b = new QPushButton(text, parent);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };

    CheckPanel = new QWidget(m_pages);
    CheckPanel->setObjectName(QStringLiteral("CheckPanel"));
    auto* check = new QVBoxLayout(CheckPanel);
    lblProgressMsg = new QLabel(CheckPanel);
    lblProgressMsg->setObjectName(QStringLiteral("lblProgressMsg"));
    lblProgressMsg->setWordWrap(true);
    ProgressBar = new QProgressBar(CheckPanel);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    btnCancel = button(CheckPanel, "btnCancel", QStringLiteral("Cancel"));
    check->addStretch();
    check->addWidget(lblProgressMsg);
    check->addWidget(ProgressBar);
    check->addStretch();
    auto* checkButtons = new QHBoxLayout;
    checkButtons->addStretch();
    checkButtons->addWidget(btnCancel);
    check->addLayout(checkButtons);

    WhatNewPanel = new QWidget(m_pages);
    WhatNewPanel->setObjectName(QStringLiteral("WhatNewPanel"));
    auto* whatNew = new QVBoxLayout(WhatNewPanel);
    WhatNewWEB = new QTextBrowser(WhatNewPanel);
    WhatNewWEB->setObjectName(QStringLiteral("WhatNewWEB"));
    // Server text is shown, never followed.
    WhatNewWEB->setOpenLinks(false);
    WhatNewWEB->setOpenExternalLinks(false);
    btnSetup = button(WhatNewPanel, "btnSetup", QStringLiteral("Update Now"));
    btnSetup->setDefault(true);
    btnSetup->hide();
    btnSkipVersion = button(WhatNewPanel, "btnSkipVersion", QStringLiteral("Skip This Version"));
    btnSkipVersion->hide();
    btnCancel2 = button(WhatNewPanel, "btnCancel2", QStringLiteral("Cancel"));
    whatNew->addWidget(WhatNewWEB, 1);
    auto* whatNewButtons = new QHBoxLayout;
    whatNewButtons->addWidget(btnSkipVersion);
    whatNewButtons->addStretch();
    whatNewButtons->addWidget(btnSetup);
    whatNewButtons->addWidget(btnCancel2);
    whatNew->addLayout(whatNewButtons);

    InformationPanel = new QWidget(m_pages);
    InformationPanel->setObjectName(QStringLiteral("InformationPanel"));
    auto* info = new QVBoxLayout(InformationPanel);
    lblInformation = new QLabel(InformationPanel);
    lblInformation->setObjectName(QStringLiteral("lblInformation"));
    lblInformation->setWordWrap(true);
    btnClose = button(InformationPanel, "btnClose", QStringLiteral("Close"));
    info->addStretch();
    info->addWidget(lblInformation);
    info->addStretch();
    auto* infoButtons = new QHBoxLayout;
    infoButtons->addStretch();
    infoButtons->addWidget(btnClose);
    info->addLayout(infoButtons);

    // The panels are added in TPage order, so the stack index equals the page: 0 check, 1 what's
    // new, 2 information. Page and ShowPage cast between the two, so the order must not change.
    m_pages->addWidget(CheckPanel);
    m_pages->addWidget(WhatNewPanel);
    m_pages->addWidget(InformationPanel);

    // Every Cancel and Close button goes through close(), and therefore through closeEvent and its
    // question while downloading.
    for (QPushButton* b : {btnCancel, btnCancel2, btnClose}) connect(b, &QPushButton::clicked, this, &QWidget::close);
    connect(btnSetup, &QPushButton::clicked, this, &TUpdateMainForm::OnSetup);
    connect(btnSkipVersion, &QPushButton::clicked, this, &TUpdateMainForm::OnSkipVersion);
}

TUpdateMainForm::TPage TUpdateMainForm::Page() const { return static_cast<TPage>(m_pages->currentIndex()); }

void TUpdateMainForm::ShowPage(TPage page) { m_pages->setCurrentIndex(page); }

void TUpdateMainForm::ShowInformation(const QString& text) {
    lblInformation->setText(text);
    ShowPage(pgInformation);
}

// True only when the URL parses, uses https, m_updateHost is set and the hosts match
// case-insensitively. An http address fails even on the right host. Before StartCheck, or after an
// unparsable check URL, every address fails.
bool TUpdateMainForm::FromUpdateHost(const QString& url) const {
    THttpUrl parsed;
    return ParseHttpUrl(url.toStdString(), parsed) && parsed.Https && !m_updateHost.isEmpty() &&
           EqualsNoCase(parsed.Host, m_updateHost.toStdString());
}

void TUpdateMainForm::StartCheck(bool manual, const QString& version) {
    m_downloading = false;
    m_manual = manual;
    m_version = version;
    const QString urlTemplate = UpdateUrlTemplate(*m_context.Ini);
    if (urlTemplate.isEmpty()) {
        ShowMessageBox(nullptr, Text("INF_LiveUpdateConfigInvalid", "The LiveUpdate.ini config file is incorrect."),
                       TMessageButtons::Ok, TMessageIcon::Error);
        close();
        return;
    }
    lblProgressMsg->setText(Text("INF_UpdateConnectServer", "Checking new version."));
    const QString url = FormatUpdateUrl(urlTemplate, m_context.ProductId, version);
    THttpUrl parsed;
    // This host is later required of the offered setup URL and of the download's final URL. It
    // stays empty when the check URL does not parse.
    m_updateHost = ParseHttpUrl(url.toStdString(), parsed) ? QString::fromStdString(parsed.Host) : QString();
    // A busy bar until the answer arrives.
    ProgressBar->setRange(0, 0);
    m_manager->CheckVersion(
        url, [this](int status, const TUpdateResponse& response) { OnAnswer(status, response); }, this);
}

void TUpdateMainForm::OnAnswer(int status, const TUpdateResponse& response) {
    // Leaves the busy mode set in StartCheck whatever the answer was.
    ProgressBar->setRange(0, 100);
    if (status != THttpTask::hsDone) {
        ShowInformation(
            Text("INF_UpdateFaildToDownladXML", "Update failed, Please check if the Internet connection is correct."));
        return;
    }
    const QString skip = m_context.Ini->ReadString(kSystem, QStringLiteral("SkipVersion"), QString());
    // An automatic check stays silent about the version the user skipped. For example, with
    // SkipVersion "2.1" and latest "2.1" nothing is shown, and a hidden window closes and deletes
    // itself.
    if (!m_manual && !skip.isEmpty() && skip == response.LatestVersion()) {
        if (isHidden()) close();
        return;
    }
    // Skipping a version is offered only after automatic checks.
    btnSkipVersion->setVisible(!m_manual);
    btnSetup->setEnabled(!response.ExeUrl.isEmpty());
    if (!response.ExeUrl.isEmpty()) {
        btnSetup->show();
        btnSetup->setEnabled(true);
        ShowPage(pgWhatNew);
        // A hidden automatic window becomes visible only here, when there is a setup to offer.
        show();
        QString heading;
        // The plural heading is used when more than one version is listed. The singular text is
        // the fallback when that text comes back empty.
        if (response.Versions.size() > 1) heading = Text("INF_UpdateNewVersions", "Find new versions. You can update to the lasted version. Would you like to update now?");
        if (heading.isEmpty())
            heading = Text("INF_UpdateNewVersion", "A new version is available, Would you like to update now?");
        // The heading is escaped before it goes into the HTML; the version notes follow it.
        WhatNewWEB->setHtml(UpdateHtmlPage(QStringLiteral("<p><b>%1</b></p>").arg(EscapeHtmlText(heading)) +
                                           WhatsNewHtml(response)));
        return;
    }
    ShowInformation(Text("INF_UpdateLastVersion", "Your current use is the latest version!"));
    // A manual check stays open on the information page, while a hidden automatic window closes
    // without ever showing.
    if (isHidden()) close();
}

void TUpdateMainForm::OnSetup() {
    const TIniFile& ini = *m_context.Ini;
    const QString latest = m_manager->LatestVersion();
    const QString downloaded = ini.ReadString(kDownloaded, QStringLiteral("Version"), QString());
    const QString setupFile = ini.ReadString(kDownloaded, QStringLiteral("SetupFile"), QString());
    const QString setupSha = ini.ReadString(kDownloaded, QStringLiteral("Sha256"), QString());
    // The recorded setup is reused only when it is newer than the running version, not older than
    // the latest one, and its file still matches the recorded hash. For example, running 1.0 with
    // 1.2 downloaded reuses it if the latest is 1.2, and downloads again if the latest is 1.3.
    if (CompareVersionText(downloaded, m_version) > 0 && CompareVersionText(downloaded, latest) >= 0 &&
        !setupFile.isEmpty() && SetupFileMatches(setupFile, setupSha)) {
        ShowPage(pgCheck);
        // There is no transfer, so the bar simply steps to full before the launch.
        for (int position : {0, 50, 100}) ProgressBar->setValue(position);
        LaunchSetup(setupFile, setupSha);
        return;
    }
    m_downloadingText = Text("INF_UpdateDownloading", "Downloading update, please wait...");
    // OnProgress fills the two %s in order, first with the received size and then with the total.
    m_percentText = Text("INF_DownloadingPercent", "(downloaded %s, total %s)");
    lblProgressMsg->setText(m_downloadingText);
    const TUpdateResponse& response = m_manager->Response;
    if (response.ExeUrl.isEmpty()) {
        close();
        return;
    }
    // Nothing is downloaded to run without a hash to check it against, nor
    // from anywhere but the update server over https.
    if (!IsSha256Text(response.ExeSha256) || !FromUpdateHost(response.ExeUrl)) {
        RunLog::WriteLog(QStringLiteral("update: setup refused (no SHA-256 or not https from the update host)"));
        // The empty path leaves RemoveSetup nothing to delete.
        DownloadFailed(QString());
        return;
    }
    // The lower-cased hash is the one checked against the file and later written to the ini.
    m_expectedSha256 = response.ExeSha256.toLower();
    // The progress callback runs on a worker thread and may outlive the window. The queued call
    // therefore checks this QPointer on the UI thread, and a deleted window receives nothing.
    QPointer<TUpdateMainForm> self(this);
    m_manager->DownloadSetup(
        [this](int status, const QString& path, const QString& finalUrl) { OnDownloadDone(status, path, finalUrl); },
        this,
        [self](uint64_t received, uint64_t total) {
            // On a worker thread: the values travel to the window's thread.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, received, total] {
                    if (self) self->OnProgress(received, total);
                },
                Qt::QueuedConnection);
        });
    // m_downloading is set last. This is harmless because progress arrives as queued events, which
    // the UI thread handles only after OnSetup returns.
    ShowPage(pgCheck);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    m_downloading = true;
}

void TUpdateMainForm::OnProgress(uint64_t received, uint64_t total) {
    // Progress arriving after the download ended or was cancelled is dropped. With an unknown
    // total of 0, the label keeps its text.
    if (!m_downloading) return;
    ProgressBar->setMaximum(100);
    if (total == 0) return;
    QString percent = m_percentText;
    // Each value replaces the first remaining %s. A translation with fewer placeholders simply
    // leaves values out.
    for (const QString& value : {UpdateSizeText(received), UpdateSizeText(total)}) {
        const qsizetype at = percent.indexOf(QLatin1String("%s"));
        if (at >= 0) percent.replace(at, 2, value);
    }
    lblProgressMsg->setText(m_downloadingText + percent);
    // For example, 512 KiB of 2 MiB gives 0.25 × 100, which rounds to 25.
    ProgressBar->setValue(static_cast<int>(std::lround(static_cast<double>(received) / static_cast<double>(total) * 100.0)));
}

void TUpdateMainForm::DownloadFailed(const QString& path) {
    m_downloading = false;
    RemoveSetup(path);
    ShowInformation(Text("INF_DownloadUpdateFileFail",
                         "Failed to download file, Please check if the Internet connection is correct."));
    // show() brings the window back after LaunchSetup hid it, or shows it for the first time.
    show();
}

void TUpdateMainForm::OnDownloadDone(int status, const QString& path, const QString& finalUrl) {
    m_downloading = false;
    // A failed transfer goes straight to the message. Only a completed transfer that fails the
    // host or hash check is logged.
    if (status != THttpTask::hsDone || !FromUpdateHost(finalUrl) || !SetupFileMatches(path, m_expectedSha256)) {
        if (status == THttpTask::hsDone)
            RunLog::WriteLog(QStringLiteral("update: downloaded setup refused (hash mismatch or not from the update host)"));
        DownloadFailed(path);
        return;
    }
    // The entries let a later OnSetup reuse the file. A failed write is only reported, and the
    // launch still goes ahead.
    try {
        m_context.Ini->WriteEntries({{kDownloaded, QStringLiteral("Version"), m_manager->LatestVersion()},
                                     {kDownloaded, QStringLiteral("AutoInstall"), QStringLiteral("0")},
                                     {kDownloaded, QStringLiteral("SetupFile"), path},
                                     {kDownloaded, QStringLiteral("Sha256"), m_expectedSha256}});
    } catch (const EDokumoError& e) {
        ShowMessageBox(this, e.Message(), TMessageButtons::Ok, TMessageIcon::Error);
    }
    LaunchSetup(path, m_expectedSha256);
}

void TUpdateMainForm::LaunchSetup(const QString& path, const QString& sha256) {
    // The window is hidden so only the question box is seen.
    hide();
    QString tips = Text("INF_SetupTips",
                        "Download completed. However, the %s is running.%sPlease click OK to terminate the program "
                        "and install the new version. Click Cancel to install it next time.");
    // The first %s becomes "Application" and the second a line break.
    for (const QString& value : {QStringLiteral("Application"), QStringLiteral("\n")}) {
        const qsizetype at = tips.indexOf(QLatin1String("%s"));
        if (at >= 0) tips.replace(at, 2, value);
    }
    // On Cancel, the file and its ini entries stay in place, so the next OnSetup can reuse them.
    if (ShowMessageBox(nullptr, tips, TMessageButtons::OkCancel, TMessageIcon::Information) != mrOk) {
        close();
        return;
    }
    const QString language = m_context.Ini->ReadString(kSystem, QStringLiteral("DefLanguage"), QStringLiteral("ENG"));
    QString error;
    // A failed launch is logged, and DownloadFailed deletes the file and shows the failure.
    if (!LaunchVerifiedSetup(path, sha256, SetupArguments(m_context.AppDir, language), error)) {
        RunLog::WriteLog(QStringLiteral("update: ") + error);
        DownloadFailed(path);
        return;
    }
    emit SetupStarted(path);
    // The owner is read before close(), which schedules this window's deletion. Closing the owner
    // afterwards ends the program.
    QWidget* owner = parentWidget();
    close();
    if (owner) owner->close();
}

void TUpdateMainForm::OnSkipVersion() {
    const QString latest = m_manager->LatestVersion();
    // With no known latest version, nothing is written and the window just closes.
    if (!latest.isEmpty()) {
        try {
            m_context.Ini->WriteString(kSystem, QStringLiteral("SkipVersion"), latest);
        } catch (const EDokumoError& e) {
            ShowMessageBox(this, e.Message(), TMessageButtons::Ok, TMessageIcon::Error);
        }
    }
    close();
}

void TUpdateMainForm::closeEvent(QCloseEvent* event) {
    // The question is asked only during a download. Answering anything but Yes keeps the window
    // open and the transfer running.
    if (Page() == pgCheck && m_downloading) {
        QString question = Text("INF_UpdateExit", "Are you sure to cancel downloading update?");
        // The second key is used only when the first text comes back empty.
        if (question.isEmpty()) question = Text("INF_UpdateQuit", "Are you sure to cancel downloading update?");
        if (ShowMessageBox(this, question, TMessageButtons::YesNo, TMessageIcon::Question) != mrYes) {
            event->ignore();
            return;
        }
        // Cleared so that progress events still queued are ignored.
        m_downloading = false;
    }
    // Every accepted close cancels the manager's work.
    m_manager->CancelAll();
    event->accept();
}

bool RunUpdateCheck(QWidget* owner, bool manual, const TUpdateContext& context) {
    const QString version = UpdateVersionText();
    // An automatic run that is not due does nothing and still returns true.
    if (!manual && !AutomaticCheckDue(*context.Ini, version, QDateTime::currentDateTime())) return true;
    // A private update server's CA, trusted beside the system's store.
    const QString caFile = context.Ini->ReadString(QStringLiteral("Http"), QStringLiteral("ExtraCAFile"), QString());
    // The extra CA file is set process-wide on TTcpConnection before the check opens any
    // connection.
    if (!caFile.isEmpty()) TTcpConnection::SetExtraCaFile(QFile::encodeName(caFile).toStdString());
    // Any earlier window is replaced; deleting a null pointer does nothing.
    delete g_form.data();
    // The window speaks the configured language.
    const QString language = context.Ini->ReadString(kSystem, QStringLiteral("DefLanguage"), QStringLiteral("ENU"));
    TLanguageMgr& languages = TLanguageMgr::Instance();
    // The comparison ignores case, so "enu" counts as already selected and no reselection happens.
    if (!languages.Current() || languages.Current()->Id().compare(language, Qt::CaseInsensitive) != 0)
        languages.Select(language);
    auto* form = new TUpdateMainForm(context, owner);
    g_form = form;
    if (manual)
        form->show();
    else
        form->winId();
    form->StartCheck(manual, version);
    // LastUpdateTime is written only for automatic runs. A write failure is logged, not shown.
    if (!manual) {
        try {
            context.Ini->WriteString(kSystem, QStringLiteral("LastUpdateTime"),
                                     LastUpdateTimeText(QDateTime::currentDateTime()));
        } catch (const EDokumoError& e) {
            RunLog::WriteLog(QStringLiteral("update: ") + e.Message());
        }
    }
    return true;
}
