// The single-instance lock: an exclusive lock on a file named after the
// instance name in the user's runtime folder. The lock ends with the
// process, however it ends.
#pragma once

#include <string>

namespace platform {

// The user's runtime folder ($XDG_RUNTIME_DIR, else a private folder in
// /tmp), with a trailing "/"; created (mode 0700) when missing.
std::string RuntimeFolder();

// The instance name as a file name: letters, digits, "_", "-" and "." kept,
// everything else "_"; never empty, never starting with ".".
std::string SafeInstanceName(const std::string& name);

class TInstanceLock {
public:
    // Tries to take the lock of `name` in `folder` (RuntimeFolder() when
    // empty) without waiting.
    explicit TInstanceLock(const std::string& name, const std::string& folder = std::string());
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // True when this process holds the lock (no other copy of that name).
    bool Acquired() const { return m_fd >= 0; }
    // The lock file's path; the local socket of the same name lies beside it.
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    int m_fd = -1;
};

}  // namespace platform
