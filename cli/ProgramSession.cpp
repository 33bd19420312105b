/*
 * Sets up a headless run in the constructor and closes it in the destructor. A worker process gets
 * the same log, configuration and engine setup, but skips the start and end lines and the save.
 */
#include "cli/ProgramSession.h"

#include "convert/EngineBinding.h"
#include "lang/LanguageMgr.h"
#include "platform/ProgramFolder.h"
#include "shell/AppInfo.h"
#include "shell/ProductConfig.h"
#include "shell/RunLog.h"

TProgramSession::TProgramSession(const QString& programPath, const QString& firstParameter, bool worker)
    : m_worker(worker) {
    const std::string appDir = platform::ExecutableFolder();
    m_appDir = QString::fromStdString(appDir);
    const QString dataDir = QString::fromStdString(platform::WritableDataFolder(appDir));
    // Only the main process limits the log size, and it does so before the log is opened.
    if (!worker) RunLog::GuardLogSize(RunLog::LogFilePath(dataDir));
    RunLog::Open(m_appDir);
    m_config = std::make_unique<TProductConfig>(m_appDir, dataDir);
    m_config->Load(TLanguageMgr::Instance());
    if (!worker) {
        RunLog::WriteStartLines(m_config->ProductTitle, AppShortVersion());
        RunLog::WriteCommandLine(programPath, firstParameter);
    }
    SetEngineFolder(m_appDir);
    InstallEngineFactory();
}

TProgramSession::~TProgramSession() {
    if (m_worker) return;
    RunLog::WriteEndLines(m_config->ProductTitle);
    m_config->SaveAtExit();
}
