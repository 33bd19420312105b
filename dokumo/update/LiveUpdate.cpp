/*
 * Holds the update feature's logic without any window code. TUpdateResponse reads the server's XML
 * answer, and the functions below read the URL template and the check schedule from the ini file
 * and build the what's-new HTML. TLiveUpdateMgr runs the version query and the setup download
 * through its THttpGet. Each successful query replaces the shared Response, and DownloadSetup
 * later reads its ExeUrl, so a check must succeed before a download can start. Each new check
 * first cancels the tasks that are running.
 */
#include "update/LiveUpdate.h"

#include <QDomElement>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <platform/VHUtilities.h>

#include <cmath>
#include <vector>

#include "lang/LanguageMgr.h"
#include "shell/AppInfo.h"
#include "shell/IniFile.h"
#include "update/UpdateLaunch.h"

// ---- answer ----

void TUpdateResponse::Clear() {
    ExeUrl.clear();
    ExeSha256.clear();
    Versions.clear();
}

void TUpdateResponse::Parse(const QDomDocument& document) {
    // Clearing first means that elements missing from the new answer do not keep values from an
    // earlier one.
    Clear();
    const QDomElement root = document.documentElement();
    ExeUrl = root.firstChildElement(QStringLiteral("ExeUrl")).text().trimmed();
    ExeSha256 = root.firstChildElement(QStringLiteral("ExeSha256")).text().trimmed();
    const QDomElement news = root.firstChildElement(QStringLiteral("WhatNews"));
    // Every child element of WhatNews becomes an item, whatever its tag, in document order.
    // Version and Text are taken untrimmed, and a missing child gives an empty string.
    for (QDomElement item = news.firstChildElement(); !item.isNull(); item = item.nextSiblingElement()) {
        Versions.append({item.firstChildElement(QStringLiteral("Version")).text(),
                         item.firstChildElement(QStringLiteral("Text")).text()});
    }
}

// This is an ordinal, case-sensitive comparison of UTF-16 code units; it returns a negative, zero
// or positive value.
int CompareVersionText(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive); }

QString UpdateVersionText() { return AppFileVersion(); }

// ---- settings ----

QString UpdateUrlTemplate(const TIniFile& ini) {
    // The sentinel default tells a missing [Http] key apart from a key that is present but empty;
    // an empty value still goes through decoding.
    const QString marker = QStringLiteral("\x01missing");
    const QString stored = ini.ReadString(QStringLiteral("Http"), QStringLiteral("UpdateUrl"), marker);
    if (stored != marker) {
        const QByteArray in = stored.toUtf8();
        // The output buffer is zero-filled and 16 bytes longer than the input, so fromUtf8 stops
        // at the first NUL byte.
        std::vector<char> out(static_cast<size_t>(in.size()) + 16, '\0');
        DecryptString(out.data(), static_cast<int32_t>(out.size()), in.constData());
        const QString plain = QString::fromUtf8(out.data());
        return plain.startsWith(QLatin1String("http://")) ? plain : stored;
    }
    return ini.ReadString(QStringLiteral("SYSTEM"), QStringLiteral("UpdateUrl"), QString());
}

QString FormatUpdateUrl(const QString& urlTemplate, const QString& productId, const QString& version) {
    QString url = urlTemplate;
    qsizetype from = 0;
    for (const QString& value : {productId, version}) {
        const qsizetype at = url.indexOf(QLatin1String("%s"), from);
        if (at < 0) break;
        url.replace(at, 2, value);
        from = at + value.size();
    }
    return url;
}

QString LastUpdateTimeText(const QDateTime& when) { return when.toString(Qt::ISODate); }

QDateTime ParseLastUpdateTime(const QString& text) {
    QDateTime when = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!when.isValid()) {
        const QLocale locale;
        // When ISO parsing fails, the text is tried in the default locale's short date format
        // followed by its long time format; if that also fails, the result is invalid.
        when = locale.toDateTime(text.trimmed(), locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') +
                                                     locale.timeFormat(QLocale::LongFormat));
    }
    return when;
}

bool AutomaticCheckDue(const TIniFile& ini, const QString& version, const QDateTime& now) {
    const QString system = QStringLiteral("SYSTEM");
    const int period = ini.ReadInteger(system, QStringLiteral("UpdatePeriod"), 0);
    // A period of zero or less turns automatic checks off entirely.
    if (period <= 0) return false;
    const QDateTime last = ParseLastUpdateTime(ini.ReadString(system, QStringLiteral("LastUpdateTime"), QString()));
    // Missing or unreadable: long ago.
    if (!last.isValid()) return true;
    const double days = static_cast<double>(last.secsTo(now)) / 86400.0;
    // lround rounds half away from zero, so with a period of 7 a check becomes due after 6.5 days.
    // A LastUpdateTime in the future gives negative days, which never reach the period.
    if (std::lround(days) >= period) return true;
    const QString section = QStringLiteral("DownloadedUpdate");
    const QString downloaded = ini.ReadString(section, QStringLiteral("Version"), QString());
    const QString setup = ini.ReadString(section, QStringLiteral("SetupFile"), QString());
    // Even when the period has not passed, a check is due when a downloaded setup newer than
    // `version` is still present on disk as a regular file.
    return !downloaded.isEmpty() && !setup.isEmpty() && CompareVersionText(downloaded, version) > 0 &&
           QFileInfo(setup).isFile();
}

// ---- what's new ----

QString EscapeHtmlText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // Escaping all five characters makes the text safe both in element content and in quoted
        // attribute values.
        switch (c.unicode()) {
            case '&': out += QLatin1String("&amp;"); break;
            case '<': out += QLatin1String("&lt;"); break;
            case '>': out += QLatin1String("&gt;"); break;
            case '"': out += QLatin1String("&quot;"); break;
            case '\'': out += QLatin1String("&apos;"); break;
            default: out += c;
        }
    }
    return out;
}

QString WhatsNewHtml(const TUpdateResponse& response) {
    // LangText falls back to the English text given as its second argument.
    QString html = QStringLiteral("<h5><b>%1:</b><br></h5>").arg(LangText(QStringLiteral("INF_WhatsNew"), QStringLiteral("What's new")));
    const QString versionWord = LangText(QStringLiteral("INF_UpdateVersion"), QStringLiteral("Version"));
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (const TUpdateVersionItem& item : response.Versions) {
        QString list;
        for (const QString& line : item.Text.split(lineBreak)) {
            // Blank lines, including the empty piece a trailing line break leaves, produce no list
            // item.
            if (line.isEmpty()) continue;
            list += QStringLiteral("<li>") + EscapeHtmlText(line) + QStringLiteral("</li>");
        }
        // The version text comes from the server too: escaped like the notes.
        html += QStringLiteral("<h5>") + versionWord + QLatin1Char(' ') + EscapeHtmlText(item.Version) +
                QStringLiteral(":</h5><ul>") + list + QStringLiteral("</ul>");
    }
    return html;
}

QString UpdateHtmlPage(const QString& fragment) {
    // The fragment is inserted without escaping, so callers must pass HTML that is already built,
    // such as WhatsNewHtml's output.
    return QStringLiteral(
               "<html>\r\n<head>\r\n<meta content=\"text/html; charset=unicode\" http-equiv=\"content-type\" />\r\n"
               "<title></title>\r\n</head>\r\n<body style=\"font-size:9pt\">\r\n") +
           fragment + QStringLiteral("</body>\r\n</html>\r\n");
}

QString UpdateSizeText(uint64_t bytes) {
    if (bytes == 0) return QStringLiteral("0");
    // Examples of the scaling below: 1023 gives "1023B", 1536 gives "1.5KB", and 2097152 becomes
    // 2048 and then 2.0, whose ".0" is chopped, giving "2MB".
    if (bytes < 1024) return QStringLiteral("%1B").arg(bytes);
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    int unit = -1;
    do {
        value /= 1024.0;
        ++unit;
    } while (value >= 1024.0 && unit < 3);
    QString text = QString::number(value, 'f', 1);
    if (text.endsWith(QLatin1String(".0"))) text.chop(2);
    return text + QLatin1String(units[unit]);
}

// ---- manager ----

TLiveUpdateMgr::TLiveUpdateMgr(QObject* parent) : QObject(parent) {}

// The result callbacks capture `this`, so tasks tied to this object or the receiver are cancelled
// during destruction.
TLiveUpdateMgr::~TLiveUpdateMgr() { CancelAll(); }

void TLiveUpdateMgr::CheckVersion(const QString& url, TCheckResult onResult, QObject* receiver) {
    CancelAll();
    // The receiver is remembered so that CancelAll can also cancel tasks registered under it.
    m_receiver = receiver;
    m_http.GetXML(
        url,
        [this, onResult](THttpGetXMLTask&, int status, const QDomDocument& document) {
            // On any status other than hsDone, the previous answer is cleared, so ExeUrl reads
            // empty and DownloadSetup refuses to start.
            if (status == THttpTask::hsDone)
                Response.Parse(document);
            else
                Response.Clear();
            if (onResult) onResult(status, Response);
        },
        this, this);
}

bool TLiveUpdateMgr::DownloadSetup(TDownloadDone onDone, QObject* receiver, TDownloadProgress onProgress) {
    if (Response.ExeUrl.isEmpty()) return false;
    m_receiver = receiver;
    const QString folder = MakePrivateDownloadFolder();
    const QString path = folder.isEmpty() ? QString() : folder + QLatin1Char('/') + SetupFileName(Response.ExeUrl);
    // A folder that could not be made is reported through onDone as hsFailed right away. True is
    // still returned, because true only means an ExeUrl was present.
    if (path.isEmpty()) {
        if (onDone) onDone(THttpTask::hsFailed, QString(), QString());
        return true;
    }
    m_http.GetFile(
        Response.ExeUrl, this,
        [onDone](THttpGetFileTask& task, int status, const QString& localPath) {
            // The final URL is passed along so the caller can see where redirects led.
            if (onDone) onDone(status, localPath, QString::fromStdString(task.FinalUrl));
        },
        this, std::move(onProgress), path, true);
    return true;
}

void TLiveUpdateMgr::CancelAll() {
    m_http.Cancel(this);
    if (m_receiver) m_http.Cancel(m_receiver);
}
