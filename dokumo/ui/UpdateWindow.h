// The online update window: checking (page 1), what's new with the offer
// to install (page 2), information (page 3); the download with progress and
// the start of the verified setup. UI thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "update/LiveUpdate.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTextBrowser;
class TIniFile;

struct TUpdateContext {
    TIniFile* Ini = nullptr;  // Config.ini; required
    QString AppDir;           // program folder, trailing "/"
    QString ProductId;        // decimal text
};

class TUpdateMainForm : public QWidget {
    Q_OBJECT
public:
    enum TPage { pgCheck = 0, pgWhatNew = 1, pgInformation = 2 };

    TUpdateMainForm(const TUpdateContext& context, QWidget* owner);
    ~TUpdateMainForm() override;

    // Asks the update server; the answer decides the page.
    void StartCheck(bool manual, const QString& version);

    TPage Page() const;
    bool Downloading() const { return m_downloading; }
    TLiveUpdateMgr& Manager() { return *m_manager; }

    QWidget *CheckPanel = nullptr, *WhatNewPanel = nullptr, *InformationPanel = nullptr;
    QLabel* lblProgressMsg = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPushButton* btnCancel = nullptr;
    QTextBrowser* WhatNewWEB = nullptr;
    QPushButton *btnSetup = nullptr, *btnSkipVersion = nullptr, *btnCancel2 = nullptr;
    QLabel* lblInformation = nullptr;
    QPushButton* btnClose = nullptr;

signals:
    // The setup was verified and started; the program ends next.
    void SetupStarted(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildPages();
    void ShowPage(TPage page);
    void ShowInformation(const QString& text);
    void OnAnswer(int status, const TUpdateResponse& response);
    void OnSetup();
    void OnSkipVersion();
    void OnProgress(uint64_t received, uint64_t total);
    void OnDownloadDone(int status, const QString& path, const QString& finalUrl);
    void DownloadFailed(const QString& path);
    void LaunchSetup(const QString& path, const QString& sha256);
    // An https address on the update server's host.
    bool FromUpdateHost(const QString& url) const;

    TUpdateContext m_context;
    TLiveUpdateMgr* m_manager = nullptr;
    QStackedWidget* m_pages = nullptr;
    bool m_manual = false;
    bool m_downloading = false;
    QString m_version;
    QString m_updateHost;
    QString m_downloadingText, m_percentText;
    QString m_expectedSha256;
};

// Runs a check: automatic runs only when due (and then hidden), manual runs
// shown. Replaces any update window that exists. Always true.
bool RunUpdateCheck(QWidget* owner, bool manual, const TUpdateContext& context);
// The update window that exists, or null.
TUpdateMainForm* CurrentUpdateForm();
