/*
 * Checks a custom output folder before a run and measures the paths of the targets.
 * NormalizeOutputFolder gives the form that OutputFolderState expects, and TargetLength gives the
 * length that is compared with kMaxTargetLength.
 */
#include "ui/OutputFolder.h"

#include <QDir>
#include <QFileInfo>

QString NormalizeOutputFolder(const QString& folder) {
    QString normalized = folder.trimmed();
    normalized.replace(u'\\', u'/');
    // "." is returned bare so that OutputFolderState can still reject it, while " C:\out " becomes
    // "C:/out/".
    if (normalized == QLatin1String(".")) return normalized;
    if (!normalized.endsWith(u'/')) normalized += u'/';
    return normalized;
}

TFolderState OutputFolderState(const QString& normalized) {
    if (normalized == QLatin1String(".") || normalized.isEmpty()) return TFolderState::Invalid;
    if (QFileInfo(normalized).isDir()) return TFolderState::Exists;
    // The root must exist (an absolute path), and the name carries none of
    // the characters the target formats cannot take.
    if (!normalized.startsWith(u'/')) return TFolderState::Invalid;
    static const QString forbidden = QStringLiteral("\"*:<>?|");
    for (int i = 2; i < normalized.size(); ++i)
        if (forbidden.contains(normalized[i])) return TFolderState::Invalid;
    return TFolderState::Creatable;
}

// With a custom folder only the source's file name counts: "/out" and "/in/report.pdf" give 5 + 10
// = 15.
int TargetLength(const QString& source, const QString& customFolder, bool custom) {
    if (!custom) return static_cast<int>(source.size());
    QString folder = customFolder;
    if (!folder.endsWith(u'/') && !folder.endsWith(u'\\')) folder += u'/';
    return static_cast<int>(folder.size() + QFileInfo(source).fileName().size());
}
