/*
 * Lets only one instance run per name and user. The name is turned into a file name inside a
 * runtime folder, and the constructor takes a non-blocking exclusive flock on that file. The lock
 * lasts as long as the object holds the descriptor.
 */
#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

std::string RuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder;
    if (runtime && *runtime) {
        folder = runtime;
    } else {
        // Fallback folder for each user id. The mkdir result is ignored, so an existing folder is
        // used as it is.
        folder = "/tmp/dokumo-" + std::to_string(getuid());
        mkdir(folder.c_str(), 0700);
    }
    if (folder.back() != '/') folder += '/';
    return folder;
}

std::string SafeInstanceName(const std::string& name) {
    std::string safe;
    for (const char c : name) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                          c == '-' || c == '.';
        safe += keep ? c : '_';
    }
    // The prefix keeps the file from being hidden or named "." or "..": "" becomes "_", ".."
    // becomes "_..", and "a/b" becomes "a_b".
    if (safe.empty() || safe[0] == '.') safe.insert(safe.begin(), '_');
    return safe;
}

TInstanceLock::TInstanceLock(const std::string& name, const std::string& folder) {
    std::string dir = folder.empty() ? RuntimeFolder() : folder;
    if (dir.back() != '/') dir += '/';
    m_path = dir + SafeInstanceName(name) + ".lock";
    const int fd = open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    // If the lock is held elsewhere or open fails, the descriptor is not kept, and the destructor
    // closes nothing. The lock file itself is never deleted.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return;
    }
    m_fd = fd;
}

TInstanceLock::~TInstanceLock() {
    // Closing without unlocking first: the lock ends with the descriptor.
    if (m_fd >= 0) close(m_fd);
}

}  // namespace platform
