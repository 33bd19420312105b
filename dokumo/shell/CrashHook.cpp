#include "shell/CrashHook.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <QFile>

#include <cstring>
#include <stdexcept>
#include <thread>

#include "platform/CrashDump.h"
#include "platform/ProgramFolder.h"
#include "shell/RunLog.h"

extern char** environ;

namespace {

// Prepared at install time: the crash callback may not allocate.
char g_errorProgram[4096];
char g_configFile[4096];
char* g_errorArgv[3];
posix_spawnattr_t g_spawnAttributes;
posix_spawn_file_actions_t g_spawnFiles;
bool g_spawnReady = false;

bool CopyPath(const QString& path, char (&target)[4096]) {
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.size() >= static_cast<qsizetype>(sizeof target)) return false;
    std::memcpy(target, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
    return true;
}

// The notice runs in a session of its own with default signal handling and
// nothing blocked, so it outlives the crashed process and its terminal. Its
// standard files are /dev/null: a pipe the crashed program wrote to may
// close with it, and the notice's first warning would then end it.
bool PrepareSpawn() {
    if (posix_spawn_file_actions_init(&g_spawnFiles) != 0) return false;
    if (posix_spawn_file_actions_addopen(&g_spawnFiles, 0, "/dev/null", O_RDONLY, 0) != 0 ||
        posix_spawn_file_actions_addopen(&g_spawnFiles, 1, "/dev/null", O_WRONLY, 0) != 0 ||
        posix_spawn_file_actions_adddup2(&g_spawnFiles, 1, 2) != 0)
        return false;
    if (posix_spawnattr_init(&g_spawnAttributes) != 0) return false;
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&g_spawnAttributes, &none);
    posix_spawnattr_setsigdefault(&g_spawnAttributes, &all);
    posix_spawnattr_setflags(&g_spawnAttributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    g_errorArgv[0] = g_errorProgram;
    g_errorArgv[1] = g_configFile[0] ? g_configFile : nullptr;
    g_errorArgv[2] = nullptr;
    return true;
}

// Runs inside the crash handler: no allocation, no locks. posix_spawn runs
// no fork handlers, unlike fork, which may wait on a lock the crashed thread
// holds.
int32_t StartErrorProgram() {
    if (!g_spawnReady || access(g_errorProgram, X_OK) != 0) return -1;
    pid_t child = 0;
    posix_spawn(&child, g_errorProgram, &g_spawnFiles, &g_spawnAttributes, g_errorArgv, environ);
    return -1;
}

QString WithSlash(const QString& folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

[[noreturn]] void Throw(const char* what) {
    throw std::runtime_error(what);
}

// Leaving a noexcept function: no caller can catch the exception.
void ThrowUncaught() noexcept {
    Throw("Crash test: exception nobody catches");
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
    if (auto setLog = reinterpret_cast<DumpSetLogFileFn>(dlsym(handle, "DumpSetLogFile")); setLog && RunLog::IsOpen()) {
        const QString log = RunLog::LogFilePath(dataDir);
        setLog(reinterpret_cast<const char16_t*>(log.utf16()));
    }
    auto setNotify = reinterpret_cast<DumpSetNotifyFn>(dlsym(handle, "DumpSetNotify"));
    if (!setNotify) return true;
    if (!CopyPath(WithSlash(appDir) + QStringLiteral("Error"), g_errorProgram)) g_errorProgram[0] = '\0';
    if (!CopyPath(configFile, g_configFile)) g_configFile[0] = '\0';
    if (!g_spawnReady) g_spawnReady = PrepareSpawn();
    setNotify(&StartErrorProgram);
    return true;
}

void CrashIfRequested() {
    const QByteArray request = qgetenv("DOKUMO_CRASH_TEST");
    if (request == "signal") {
        raise(SIGSEGV);
    } else if (request == "exception") {
        ThrowUncaught();
    } else if (request == "thread-exception") {
        std::thread([] { Throw("Crash test: exception nobody catches, on a thread"); }).join();
    }
}

}  // namespace CrashHook
