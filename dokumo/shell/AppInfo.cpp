/*
 * Returns the build's file version text and derives a short form and folder values from it.
 */
#include "shell/AppInfo.h"

QString AppFileVersion() {
    return QStringLiteral(DOKUMO_FILE_VERSION);
}

QString AppShortVersion() {
    return AppFileVersion().left(5);
}

QString WithTrailingSeparator(const QString& path) {
    if (path.trimmed().isEmpty()) return QString();
    if (path.endsWith(u'/') || path.endsWith(u'\\')) return path;
    return path + u'/';
}
