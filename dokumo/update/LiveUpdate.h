// The online update's logic without windows: the server's answer, the
// update settings in Config.ini, the due rule of automatic checks, the
// what's-new page, and the manager that runs the query and the download on
// the HTTP pool. UI thread only (results arrive there).
#pragma once

#include <QDateTime>
#include <QDomDocument>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

#include "update/HttpGet.h"

class TIniFile;

struct TUpdateVersionItem {
    QString Version;
    QString Text;  // one note a line
};
using TUpdateVersionList = QList<TUpdateVersionItem>;

class TUpdateResponse {
public:
    QString ExeUrl;     // empty: no update
    QString ExeSha256;  // lower-case hex SHA-256 of the setup; required to install
    TUpdateVersionList Versions;

    QString LatestVersion() const { return Versions.isEmpty() ? QString() : Versions.first().Version; }
    void Clear();
    // Reads "ExeUrl", "ExeSha256" and "WhatNews" of the root; a missing
    // element reads as empty.
    void Parse(const QDomDocument& document);
};

// Version texts compare character by character.
int CompareVersionText(const QString& a, const QString& b);

// The program's version text "major.minor.release.build".
QString UpdateVersionText();

// The URL template: [Http] UpdateUrl (unscrambled by the utilities library's
// value decoding; when that does not give an "http://" address, the stored
// text as it is), else [SYSTEM] UpdateUrl.
QString UpdateUrlTemplate(const TIniFile& ini);
// The template with the product identifier as its first "%s" and the
// version text as its second.
QString FormatUpdateUrl(const QString& urlTemplate, const QString& productId, const QString& version);

// Whether an automatic check is due now: UpdatePeriod days passed since
// LastUpdateTime, or a downloaded setup newer than `version` waits.
bool AutomaticCheckDue(const TIniFile& ini, const QString& version, const QDateTime& now);
// LastUpdateTime as written and read (ISO date and time, local); the
// user's locale format is read too.
QString LastUpdateTimeText(const QDateTime& when);
QDateTime ParseLastUpdateTime(const QString& text);

// "<h5><b>What's new:</b><br></h5>" and one list per version.
QString WhatsNewHtml(const TUpdateResponse& response);
// The whole page shown in the browser around an HTML fragment.
QString UpdateHtmlPage(const QString& fragment);
// "512B", "1.5KB", "2MB", "0".
QString UpdateSizeText(uint64_t bytes);
// Ampersand, angle brackets and both quotes as entities.
QString EscapeHtmlText(const QString& text);

class TLiveUpdateMgr : public QObject {
    Q_OBJECT
public:
    using TCheckResult = std::function<void(int status, const TUpdateResponse& response)>;
    using TDownloadDone = std::function<void(int status, const QString& localPath, const QString& finalUrl)>;
    using TDownloadProgress = std::function<void(uint64_t received, uint64_t total)>;

    explicit TLiveUpdateMgr(QObject* parent = nullptr);
    ~TLiveUpdateMgr() override;

    TUpdateResponse Response;

    // Cancels what runs, then asks `url`; `onResult` gets (status, response)
    // on the UI thread; a failed query clears the response.
    void CheckVersion(const QString& url, TCheckResult onResult, QObject* receiver);
    // Downloads ExeUrl into a private folder of its own (mode 0700, unique
    // name). False when there is no ExeUrl. `onProgress` is called on a
    // worker thread.
    bool DownloadSetup(TDownloadDone onDone, QObject* receiver, TDownloadProgress onProgress);
    // Cancels the query and the download.
    void CancelAll();
    QString LatestVersion() const { return Response.LatestVersion(); }

private:
    THttpGet m_http;
    QObject* m_receiver = nullptr;
};
