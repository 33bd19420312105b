// Starts up as Dokumo does (run log, exception trace, crash hook from the
// program folder given as the first argument) and then calls the crash
// switch, which crashes it when DOKUMO_CRASH_TEST asks.
#include <QString>

#include "platform/ProgramFolder.h"
#include "shell/CrashHook.h"
#include "shell/ExceptionTrace.h"
#include "shell/RunLog.h"

int main(int argc, char* argv[]) {
    if (argc < 2) return 2;
    const QString appDir = QString::fromLocal8Bit(argv[1]);
    const QString dataDir = QString::fromStdString(platform::WritableDataFolder(argv[1]));
    RunLog::GuardLogSize(RunLog::LogFilePath(dataDir));
    RunLog::Open(appDir);
    ExceptionTrace::SetEnabled(true);
    RunLog::WriteStartLines(QStringLiteral("Dokumo"), QStringLiteral("1.0.0"));
    if (!CrashHook::Install(appDir, dataDir, dataDir + QStringLiteral("Config.ini"))) return 3;
    CrashHook::CrashIfRequested();
    RunLog::WriteEndLines(QStringLiteral("Dokumo"));
    return 0;
}
