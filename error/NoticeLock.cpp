/*
 * Takes an exclusive, non-waiting flock on a per-user lock file and keeps the descriptor open
 * until destruction; the folder comes from XDG_RUNTIME_DIR or a per-uid folder under /tmp, and
 * always ends with a slash.
 */
#include "NoticeLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace {

QString RuntimeFolder() {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty()) {
        folder = QStringLiteral("/tmp/dokumo-%1").arg(getuid());
        mkdir(QFile::encodeName(folder).constData(), 0700);
    }
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

}  // namespace

QString TNoticeLock::PathOf(const QString& name) {
    return RuntimeFolder() + name + QStringLiteral(".lock");
}

TNoticeLock::TNoticeLock(const QString& name) : m_path(PathOf(name)) {
    const int fd = open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    // If another process holds the lock, the call fails at once; closing here leaves m_fd at -1,
    // so Acquired() is false.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return;
    }
    m_fd = fd;
}

TNoticeLock::~TNoticeLock() {
    if (m_fd >= 0) close(m_fd);
}
