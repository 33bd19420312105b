// Helpers shared by the Dokumo tests.
#pragma once

#include <QFile>
#include <QString>

#include "lang/LanguageMgr.h"

namespace testsupport {

// Selects the shipped English language file.
inline void SelectEnglish() {
    TLanguageMgr& mgr = TLanguageMgr::Instance();
    // The scan takes a wildcard pattern over the source tree's languages folder, and the ENG code
    // is selected after it.
    mgr.Scan(QStringLiteral(DOKUMO_SOURCE_DIR "/languages/*.dat"));
    mgr.Select(QStringLiteral("ENG"));
}

inline QByteArray ReadAll(const QString& path) {
    QFile f(path);
    // A file that cannot be opened gives an empty array, so a missing file and an empty file read
    // the same.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // True only if the file opened and every byte was written; a short write counts as failure.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// First differing line of two texts, for failure messages.
inline QString FirstDifference(const QByteArray& expected, const QByteArray& actual) {
    const QList<QByteArray> a = expected.split('\n');
    const QList<QByteArray> b = actual.split('\n');
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QByteArray x = i < a.size() ? a[i] : QByteArray("<end>");
        const QByteArray y = i < b.size() ? b[i] : QByteArray("<end>");
        if (x != y)
            return QStringLiteral("line %1:\n expected: %2\n actual:   %3")
                .arg(i + 1)
                .arg(QString::fromUtf8(x), QString::fromUtf8(y));
    }
    // Empty when both texts split into identical lines.
    return QString();
}

}  // namespace testsupport
