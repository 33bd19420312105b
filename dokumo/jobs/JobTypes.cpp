/*
 * Converts job enums to and from the identifier text used in stored files, through Qt's meta-enum
 * data; FileFormatFromName also rejects empty and qualified names.
 */
#include "jobs/JobTypes.h"

#include <QMetaEnum>

QString FileFormatName(TFileFormat format) {
    return QString::fromLatin1(QMetaEnum::fromType<TFileFormat>().valueToKey(format));
}

bool FileFormatFromName(const QString& name, TFileFormat& format) {
    bool ok = false;
    const int value = QMetaEnum::fromType<TFileFormat>().keyToValue(name.toLatin1().constData(), &ok);
    if (!ok || name.isEmpty() || name.contains(u':')) return false;
    format = static_cast<TFileFormat>(value);
    return true;
}

QString FileStatusName(TFileStatus status) {
    return QString::fromLatin1(QMetaEnum::fromType<TFileStatus>().valueToKey(status));
}
