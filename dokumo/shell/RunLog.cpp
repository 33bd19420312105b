/*
 * Loads the heap-log library at run time with dlopen, creates its log object through the exported
 * CreateHeapLog function and routes every entry to it. The object pointer is held in an atomic so
 * any thread can test it and write; until a load succeeds, every write is silently dropped.
 * Helpers place and size-limit the log file and format the start, command-line and end entries.
 */
#include "shell/RunLog.h"

#include <dlfcn.h>

#include <QFile>
#include <QFileInfo>

#include <atomic>

#include "platform/HeapLog.h"
#include "platform/ProgramFolder.h"

namespace {

std::atomic<IHeapLog*> g_log{nullptr};

bool OpenHandle(void* library) {
    if (!library) return false;
    auto create = reinterpret_cast<CreateHeapLogFn>(dlsym(library, "CreateHeapLog"));
    if (!create) return false;
    IHeapLog* log = create();
    if (!log) return false;
    g_log.store(log);  // the library stays loaded for the life of the process
    return true;
}

}  // namespace

namespace RunLog {

bool Open(const QString& appDir) {
    // The file name goes through platform::LibraryFileName first. A failed search by name is
    // retried with the full path in appDir, with a "/" inserted when appDir lacks one.
    const std::string name = platform::LibraryFileName("VH_HeapLog.dll");
    void* library = dlopen(name.c_str(), RTLD_NOW);
    if (!library && !appDir.isEmpty()) {
        const QString path = appDir + (appDir.endsWith(u'/') ? "" : "/") + QString::fromStdString(name);
        library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW);
    }
    return OpenHandle(library);
}

bool OpenLibrary(const QString& libraryPath) {
    return OpenHandle(dlopen(QFile::encodeName(libraryPath).constData(), RTLD_NOW));
}

bool IsOpen() {
    return g_log.load() != nullptr;
}

void WriteLog(const char16_t* text) {
    if (IHeapLog* log = g_log.load()) log->Write(text ? text : u"");
}

void WriteLog(const QString& text) {
    WriteLog(reinterpret_cast<const char16_t*>(text.utf16()));
}

QString LogFilePath(const QString& dataDir) {
    const QByteArray imposed = qgetenv("DOKUMO_LOG_DIR");
    if (!imposed.isEmpty()) return QFile::decodeName(imposed) + QStringLiteral("/log.txt");
    return dataDir + (dataDir.endsWith(u'/') ? "" : "/") + QStringLiteral("log/log.txt");
}

void GuardLogSize(const QString& logFile) {
    constexpr qint64 kMiB = 1048576;
    const QFileInfo info(logFile);
    // Whole MiB by integer division: 5,242,880 bytes gives 5 and the file is removed, while one
    // byte less gives 4 and it stays.
    if (info.isFile() && info.size() / kMiB > 4) QFile::remove(logFile);
}

void WriteStartLines(const QString& productTitle, const QString& shortVersion) {
    WriteLog(QString());
    WriteLog(QStringLiteral("-----------") + productTitle + QStringLiteral(" Start Version:[") + shortVersion +
             QStringLiteral("]-------------"));
}

void WriteCommandLine(const QString& programPath, const QString& firstParameter) {
    WriteLog(QStringLiteral("0:") + programPath + QStringLiteral("1:") + firstParameter);
}

void WriteEndLines(const QString& productTitle) {
    WriteLog(QStringLiteral("-------------------") + productTitle + QStringLiteral(" End.------------------------"));
    WriteLog(QString());
}

}  // namespace RunLog
