/*
 * Loads the conversion engine library from a folder, resolves its class-object entry point and
 * creates the enumeration controller through the class factory. Each failure leaves a readable
 * reason in a process-wide string. The engine folder is another global, filled with the
 * executable's folder on first read; one mutex guards both. InstallEngineFactory makes new jobs
 * call CreateEngine over that folder. DumpEngineLayout loads the same library for its layout
 * entry. RestartWithRecogniserThreadLimit re-executes the program once with a thread limit in its
 * environment.
 */
#include "convert/EngineBinding.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include "jobs/PDFProj.h"
#include "platform/ProgramFolder.h"
#include "shell/RunLog.h"

namespace {

constexpr const char* kEngineFile = "libvhBusDocs.so";
constexpr const char* kThreadLimit = "OMP_THREAD_LIMIT";

QMutex g_mutex;
// Empty means not chosen yet. SetEngineFolder("") stores "" again, so the next EngineFolder falls
// back to the executable's folder.
QString g_folder;
QString g_lastError;

// "/opt/x" becomes "/opt/x/", and "/opt/x/" stays as it is. "" stays "", so the library path is
// then the bare file name, which dlopen looks up on its own search path.
QString WithSlash(const QString& folder) {
    return folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
}

// Overwrites the previous reason. CreateEngine passes an empty string on success, so
// LastEngineError is empty after a good load.
void Fail(const QString& reason) {
    QMutexLocker lock(&g_mutex);
    g_lastError = reason;
}

}  // namespace

QString EngineFolder() {
    QMutexLocker lock(&g_mutex);
    if (g_folder.isEmpty()) g_folder = QString::fromStdString(platform::ExecutableFolder());
    return g_folder;
}

void SetEngineFolder(const QString& folder) {
    QMutexLocker lock(&g_mutex);
    g_folder = WithSlash(folder);
}

QString LastEngineError() {
    QMutexLocker lock(&g_mutex);
    return g_lastError;
}

void RestartWithRecogniserThreadLimit(char** argv) {
    // The restarted process finds the variable already set and returns here, so the exec happens
    // at most once.
    if (!argv || !argv[0] || std::getenv(kThreadLimit)) return;
    if (setenv(kThreadLimit, "1", 1) != 0) return;
    // execv returns only when it fails. The variable is then removed, so the environment is as it
    // was before.
    execv("/proc/self/exe", argv);
    // Not restarted: conversions still work, only recognition is slower.
    unsetenv(kThreadLimit);
}

std::shared_ptr<IEnumCtrl> CreateEngine(const QString& folder) {
    const QString path = WithSlash(folder) + QLatin1String(kEngineFile);
    // RTLD_NODELETE: the library stays loaded for the life of the process.
    void* library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    // Stays null when dlopen failed, so the single test below covers both failures. Fail runs
    // there only for a loaded library, which keeps the dlopen reason.
    DllGetClassObjectFn getClassObject = nullptr;
    if (!library) {
        RunLog::WriteLog(QStringLiteral("LoadLibrary vhBusDocs.dll Faild."));
        const char* why = dlerror();
        Fail(QStringLiteral("The conversion engine %1 could not be loaded: %2")
                 .arg(path, QString::fromLocal8Bit(why ? why : "unknown reason")));
    } else {
        getClassObject = reinterpret_cast<DllGetClassObjectFn>(dlsym(library, "DllGetClassObject"));
    }
    if (!getClassObject) {
        RunLog::WriteLog(QStringLiteral("GetProcAddress DllGetClassObject Faild."));
        if (library) Fail(QStringLiteral("The conversion engine %1 has no DllGetClassObject.").arg(path));
        return nullptr;
    }
    IClassFactory* factory = nullptr;
    // Any status other than kS_OK, or a null factory, ends the load.
    if (getClassObject(&CLSID_EnumCtrl, &IID_IClassFactory, reinterpret_cast<void**>(&factory)) != kS_OK || !factory) {
        Fail(QStringLiteral("The conversion engine %1 offers no engine class.").arg(path));
        return nullptr;
    }
    IEnumCtrl* engine = nullptr;
    const HRESULT created = factory->CreateInstance(nullptr, IID_IEnumCtrl, reinterpret_cast<void**>(&engine));
    // The factory is released whatever CreateInstance returned; the engine object holds its own
    // reference.
    factory->Release();
    if (!Succeeded(created) || !engine) {
        Fail(QStringLiteral("The conversion engine %1 could not create its engine object.").arg(path));
        return nullptr;
    }
    Fail(QString());
    // The deleter calls Release instead of delete, so the reference from CreateInstance goes when
    // the last copy of the handle is dropped.
    return std::shared_ptr<IEnumCtrl>(engine, [](IEnumCtrl* object) { object->Release(); });
}

void InstallEngineFactory() {
    // The folder is read on each call, so a SetEngineFolder made after installing still applies to
    // jobs created later.
    TPDFProj::SetEngineFactory([]() { return CreateEngine(EngineFolder()); });
}

bool DumpEngineLayout(const QString& folder, const QString& pdf, const QString& password, int first, int last,
                      QString& error) {
    using DumpLayoutFn = int (*)(const char*, const char*, int, int, FILE*, char*, size_t);
    const QString path = WithSlash(folder) + QLatin1String(kEngineFile);
    void* library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    // A missing library and a missing DumpLayout symbol both end up here, and dlerror gives the
    // reason for either.
    auto dump = library ? reinterpret_cast<DumpLayoutFn>(dlsym(library, "DumpLayout")) : nullptr;
    if (!dump) {
        const char* why = dlerror();
        error = QStringLiteral("The conversion engine %1 could not be loaded: %2")
                    .arg(path, QString::fromLocal8Bit(why ? why : "unknown reason"));
        return false;
    }
    // Zeroed, so the message is complete even when the engine writes no reason; the buffer's size
    // is passed with it.
    char reason[256] = {};
    if (dump(QFile::encodeName(pdf).constData(), password.toUtf8().constData(), first, last, stdout, reason,
             sizeof reason) != 0) {
        error = QStringLiteral("%1: %2").arg(pdf, QString::fromUtf8(reason));
        return false;
    }
    return true;
}
