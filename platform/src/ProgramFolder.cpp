/*
 * Finds where the program and its libraries live and where they may write. It gives the
 * executable's folder, the folder of the library holding a given symbol, and a writable data
 * folder that falls back to the user's config location. It also maps Windows library names to
 * Linux file names. Every folder returned ends with a slash. Failures give "./" or an empty
 * string, never an exception.
 */
#include "platform/ProgramFolder.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform {
namespace {

std::string WithSlash(std::string s) {
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

}  // namespace

std::string ExecutableFolder() {
    std::error_code ec;
    // On failure the result is "./", which is relative to the current directory, not to the
    // program.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "./";
    return WithSlash(exe.parent_path().string());
}

std::string FolderOfSymbol(const void* symbol) {
    Dl_info info{};
    // dladdr names the shared object that contains the address. canonical resolves symlinks, so
    // the real install folder comes back. Any failure gives an empty string.
    if (!dladdr(symbol, &info) || !info.dli_fname) return {};
    std::error_code ec;
    auto path = std::filesystem::canonical(info.dli_fname, ec);
    if (ec) return {};
    return WithSlash(path.parent_path().string());
}

bool IsSystemInstall(const std::string& programFolder) {
    std::error_code ec;
    // Checks for the marker file inside the folder; an error counts as absent.
    return std::filesystem::exists(WithSlash(programFolder) + kSystemInstallMarker, ec);
}

// The program folder is used only when it is non-empty, writable by this user and lacks the
// marker. Otherwise the base is XDG_CONFIG_HOME, then HOME/.config, then /tmp, with "dokumo/"
// appended.
std::string WritableDataFolder(const std::string& programFolder) {
    // A packaged folder belongs to the package manager even where root
    // could write into it.
    if (!programFolder.empty() && access(programFolder.c_str(), W_OK) == 0 && !IsSystemInstall(programFolder))
        return WithSlash(programFolder);
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.config";
    } else {
        base = "/tmp";
    }
    std::string folder = WithSlash(base) + "dokumo/";
    std::error_code ec;
    // Creation errors are ignored: the path comes back even if the folder could not be made.
    std::filesystem::create_directories(folder, ec);
    return folder;
}

// "dir/VHUtilities.DLL" becomes "dir/libVHUtilities.so"; the extension is compared ignoring case.
// A name that is just ".dll", or one without the extension, comes back unchanged. Only '/'
// separates folders here.
std::string LibraryFileName(const std::string& windowsName) {
    const std::string ext = ".dll";
    if (windowsName.size() > ext.size()) {
        std::string tail = windowsName.substr(windowsName.size() - ext.size());
        for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (tail == ext) {
            auto slash = windowsName.find_last_of('/');
            std::string dir = slash == std::string::npos ? "" : windowsName.substr(0, slash + 1);
            std::string stem = windowsName.substr(dir.size(), windowsName.size() - dir.size() - ext.size());
            return dir + "lib" + stem + ".so";
        }
    }
    return windowsName;
}

}  // namespace platform
