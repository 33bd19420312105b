#include "convert/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void MoveToTrash(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || (!info.exists() && !info.isSymLink())) return;
    if (QFile::moveToTrash(path)) return;
    // No usable trash (no home folder, another file system): delete.
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

void DeleteFileQuietly(const QString& path) {
    if (!path.isEmpty()) QFile::remove(path);
}
