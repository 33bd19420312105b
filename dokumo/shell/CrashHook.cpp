#include "shell/CrashHook.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QFile>

#include <cstring>

#include "platform/CrashDump.h"
#include "platform/ProgramFolder.h"

namespace {

// Filled at install time: the crash callback may not allocate.
char g_errorProgram[4096];
char g_configFile[4096];

bool CopyPath(const QString& path, char (&target)[4096]) {
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.size() >= static_cast<qsizetype>(sizeof target)) return false;
    std::memcpy(target, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
    return true;
}

// Runs inside the crash handler: async-signal-safe calls only.
int32_t StartErrorProgram() {
    if (g_errorProgram[0] == '\0' || access(g_errorProgram, X_OK) != 0) return -1;
    if (fork() == 0) {
        char* argv[] = {g_errorProgram, g_configFile[0] ? g_configFile : nullptr, nullptr};
        execv(g_errorProgram, argv);
        _exit(127);
    }
    return -1;
}

QString WithSlash(const QString& folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

}  // namespace

namespace CrashHook {

QString DumpFilePath(const QString& dataDir) {
    return WithSlash(dataDir) + QStringLiteral("Log/error.dmp");
}

bool Install(const QString& appDir, const QString& dataDir, const QString& configFile) {
    const QString library = WithSlash(appDir) + QString::fromStdString(platform::LibraryFileName("vhBusDocImp.dll"));
    void* handle = dlopen(QFile::encodeName(library).constData(), RTLD_NOW);
    if (!handle) return false;
    auto init = reinterpret_cast<DumpInitFn>(dlsym(handle, "DumpInit"));
    if (!init) return false;
    const QString dump = DumpFilePath(dataDir);
    if (!init(reinterpret_cast<const char16_t*>(dump.utf16()), 0)) return false;
    auto setNotify = reinterpret_cast<DumpSetNotifyFn>(dlsym(handle, "DumpSetNotify"));
    if (!setNotify) return true;
    if (!CopyPath(WithSlash(appDir) + QStringLiteral("Error"), g_errorProgram)) g_errorProgram[0] = '\0';
    if (!CopyPath(configFile, g_configFile)) g_configFile[0] = '\0';
    setNotify(&StartErrorProgram);
    return true;
}

}  // namespace CrashHook
