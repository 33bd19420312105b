/*
 * Creates and deletes folders with POSIX calls. MakeFolder makes a single level. MakeFreshFolderIn
 * and MakeDefaultWorkFolder make a unique private working folder. RemoveFolder normalises its path
 * and then deletes the tree depth first.
 */
#include "Folders.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "frame/package/FileCreator.h"

namespace nsDOCX {

bool MakeFolder(const std::string& path) {
    if (path.empty()) return false;
    if (mkdir(path.c_str(), 0777) == 0) return true;
    // An existing entry counts only when stat, which follows links, finds a folder there.
    if (errno != EEXIST) return false;
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

bool RemoveTree(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, and an entry that is already gone counts as removed.
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0 || errno == ENOENT;
    // A folder must be readable and writable to be emptied.
    if ((st.st_mode & S_IRWXU) != S_IRWXU) chmod(path.c_str(), st.st_mode | S_IRWXU);
    // Names are gathered before anything is deleted, so the listing is not changed while it is
    // being read.
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (const dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    bool ok = true;
    // The recursive call comes first, so every child is tried even after one fails; rmdir then
    // fails if anything is left.
    for (const auto& name : names) ok = RemoveTree(path + "/" + name) && ok;
    return rmdir(path.c_str()) == 0 && ok;
}

}  // namespace

bool RemoveFolder(const std::string& path) {
    std::string folder = NormalisePartPath(path);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.empty() || folder == "/") return false;
    return RemoveTree(folder);
}

std::string MakeFreshFolderIn(const std::string& parent) {
    std::string base = NormalisePartPath(parent);
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (base.empty()) return {};
    std::string pattern = base + "/tpk_XXXXXX";
    // mkdtemp replaces the six X characters in place and creates the folder with mode 0700.
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

std::string MakeDefaultWorkFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR is treated the same as an unset one.
    return MakeFreshFolderIn(tmp && *tmp ? tmp : "/tmp");
}

}  // namespace nsDOCX
