/*
 * Packs a working folder into a ZIP archive with the minizip API. ZipFolder reserves a temporary
 * name beside the output. AddFolder walks the tree, adding a stored entry for each folder and a
 * deflated entry for each regular file. Only a complete archive is given the output's mode and
 * renamed over it. Every step returns 0 or its first error, and that error stops the walk.
 */
#include "ZipFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <vector>

namespace nsDOCX {
namespace {

// The DOS directory attribute bit, set in the external attributes of folder entries.
constexpr unsigned long kDosFolderAttribute = 0x10;

zip_fileinfo EntryInfo(bool folder) {
    zip_fileinfo info{};
    // Every entry gets the current local time, not the time of the file it came from.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // A DOS date holds the years 1980 to 2107.
    int year = local.tm_year + 1900;
    if (year < 1980) year = 1980;
    if (year > 2107) year = 2107;
    // A leap second (60) is cut to 59.
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec > 59 ? 59 : local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    // Both struct tm and the ZIP date record count months from 0, so the month is copied
    // unchanged.
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(year);
    info.external_fa = folder ? kDosFolderAttribute : 0;
    return info;
}

int32_t AddFolderEntry(zipFile zip, const std::string& name) {
    zip_fileinfo info = EntryInfo(true);
    // The trailing "/" marks the entry as a folder. It is stored (method 0) with no data.
    int rc = zipOpenNewFileInZip64(zip, (name + "/").c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                   0 /* stored */, 0, 0);
    if (rc != ZIP_OK) return rc;
    return zipCloseFileInZip(zip);
}

int32_t AddFileEntry(zipFile zip, const std::string& name, const std::string& path) {
    FILE* in = std::fopen(path.c_str(), "rb");
    // EIO is returned when fopen fails but leaves errno at 0.
    if (!in) return errno ? errno : EIO;
    zip_fileinfo info = EntryInfo(false);
    int rc = zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                   Z_DEFAULT_COMPRESSION, 0);
    std::vector<char> buffer(64 * 1024);
    // The file is copied in 64 KiB pieces. A short read means either end of file or a read error,
    // and ferror tells the two apart.
    while (rc == ZIP_OK) {
        size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
        if (n > 0) rc = zipWriteInFileInZip(zip, buffer.data(), static_cast<unsigned>(n));
        if (n < buffer.size()) {
            if (std::ferror(in) && rc == ZIP_OK) rc = EIO;
            break;
        }
    }
    std::fclose(in);
    // The entry is closed even after a failed write, and the first error wins over the close
    // result.
    int closeRc = zipCloseFileInZip(zip);
    return rc != ZIP_OK ? rc : closeRc;
}

// Adds the folder `path` as entry `relative` (none for the root), then its
// contents in the order the file system lists them. Symbolic links and
// special files are not packed.
int32_t AddFolder(zipFile zip, const std::string& path, const std::string& relative) {
    if (!relative.empty()) {
        if (int32_t rc = AddFolderEntry(zip, relative)) return rc;
    }
    DIR* dir = opendir(path.c_str());
    if (!dir) return errno ? errno : EIO;
    std::vector<std::string> names;
    while (const dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    // All names are read first, so the directory is closed before the recursion opens further
    // ones.
    for (const auto& name : names) {
        std::string child = path + "/" + name;
        std::string childRelative = relative.empty() ? name : relative + "/" + name;
        struct stat st {};
        // lstat keeps links from being followed. A link is neither a folder nor a regular file, so
        // it is skipped.
        if (lstat(child.c_str(), &st) != 0) return errno ? errno : EIO;
        int32_t rc = 0;
        if (S_ISDIR(st.st_mode))
            rc = AddFolder(zip, child, childRelative);
        else if (S_ISREG(st.st_mode))
            rc = AddFileEntry(zip, childRelative, child);
        if (rc) return rc;
    }
    return 0;
}

// For example, "out.docx" gives ".", "/out.docx" gives "/" and "/a/b.docx" gives "/a".
std::string FolderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads the octal value on the "Umask:" line of /proc/self/status, which leaves the process mask
// unchanged; umask() would have to set the mask to read it. Falls back to 022 when the line is
// missing or unreadable.
mode_t ProcessUmask() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "Umask:") {
            unsigned mask = 022;
            if (status >> std::oct >> mask) return static_cast<mode_t>(mask & 0777);
            break;
        }
    }
    return 022;
}

// The finished package gets the mode of the file it replaces, or the mode
// a newly created file would get.
mode_t OutputMode(const std::string& outputPath) {
    struct stat st {};
    if (stat(outputPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    // For example, with umask 022 a new package gets mode 0644.
    return 0666 & ~ProcessUmask();
}

}  // namespace

int32_t ZipFolder(const std::string& folder, const std::string& outputPath) {
    if (folder.empty() || outputPath.empty()) return -1;
    // For example, "/out/a.docx" gives "/out/.a.docx.XXXXXX". Keeping it in the same folder keeps
    // the final rename on one file system.
    std::string tmp = FolderOf(outputPath) + "/." + NameOf(outputPath) + ".XXXXXX";
    // mkstemp reserves a unique name by creating an empty file with mode 0600. zipOpen64 below
    // then creates the archive over that file.
    int fd = mkstemp(tmp.data());
    if (fd < 0) return errno;
    close(fd);

    int32_t rc = 0;
    if (zipFile zip = zipOpen64(tmp.c_str(), APPEND_STATUS_CREATE)) {
        rc = AddFolder(zip, folder, "");
        // The archive is closed even after a failed walk, and an earlier error wins over the close
        // result.
        int closeRc = zipClose(zip, nullptr);
        if (rc == 0) rc = closeRc;
    } else {
        rc = errno ? errno : ZIP_ERRNO;
    }
    // chmod replaces mkstemp's mode 0600 with the output mode.
    if (rc == 0 && chmod(tmp.c_str(), OutputMode(outputPath)) != 0) rc = errno;
    // rename replaces any existing output in one step.
    if (rc == 0 && rename(tmp.c_str(), outputPath.c_str()) != 0) rc = errno;
    // Any failure removes the temporary file and leaves the output untouched.
    if (rc != 0) unlink(tmp.c_str());
    return rc;
}

}  // namespace nsDOCX
