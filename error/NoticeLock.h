// One error notice at a time: an exclusive lock on a file named after the
// notice's mutex name in the user's runtime folder ($XDG_RUNTIME_DIR, else a
// private folder in /tmp). The lock ends with the process, however it ends.
#pragma once

#include <QString>

inline constexpr const char* kErrorMutexName = "VHErrorMutex";

class TNoticeLock {
public:
    // Tries to take the lock without waiting.
    explicit TNoticeLock(const QString& name = QString::fromLatin1(kErrorMutexName));
    ~TNoticeLock();
    TNoticeLock(const TNoticeLock&) = delete;
    TNoticeLock& operator=(const TNoticeLock&) = delete;

    // True when no other notice holds the lock.
    bool Acquired() const { return m_fd >= 0; }
    const QString& Path() const { return m_path; }

    // The lock file of `name`.
    static QString PathOf(const QString& name);

private:
    QString m_path;
    int m_fd = -1;
};
