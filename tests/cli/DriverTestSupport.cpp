/*
 * Prepares the process once for driver tests, then builds and runs conversion jobs. MakeJob calls
 * PrepareDriverTests itself, so a job made outside a fixture still sees the environment, the
 * languages and the engine. RunToEnd lends the driver a recording sink and waits first for the
 * file-done message, then for the run itself.
 */
#include "DriverTestSupport.h"

#include <QDir>

#include <cstdlib>
#include <mutex>

#include "convert/EngineBinding.h"
#include "convert/FormatConverters.h"
#include "convert/PageRange.h"
#include "convert/TargetPath.h"
#include "lang/LanguageMgr.h"
#include "shell/RunLog.h"
#include "RecordingSink.h"

// fontconfig keeps its configuration for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer reads these rules, one pattern per line.
    return "leak:libfontconfig.so\n";
}

QString CorpusFile(const char* name) {
    return QStringLiteral(DOKUMO_CORPUS "/") + QString::fromUtf8(name);
}

void PrepareDriverTests() {
    static std::once_flag once;
    // The static temporary folders live until the process exits, so the paths in the environment
    // stay valid for every test.
    std::call_once(once, [] {
        // Removed partial targets go to a trash of the test's own.
        static QTemporaryDir data;
        // The variable is set inside the once-block, before any job is made, so every test sees
        // it.
        setenv("XDG_DATA_HOME", QFile::encodeName(data.path()).constData(), 1);
        // The run log of the tests, read back by some of them.
        static QTemporaryDir logs;
        setenv("DOKUMO_LOG_DIR", QFile::encodeName(logs.path()).constData(), 1);
        RunLog::OpenLibrary(QStringLiteral(DOKUMO_DIST "/libVH_HeapLog.so"));
        TLanguageMgr::Instance().Scan(QStringLiteral(DOKUMO_SOURCE_DIR "/languages/*.dat"));
        TLanguageMgr::Instance().Select(QStringLiteral("ENG"));
        SetEngineFolder(QStringLiteral(DOKUMO_DIST));
        InstallEngineFactory();
    });
}

TTestJob MakeJob(TFileFormat outFormat, const QStringList& sources, const QString& outputFolder,
                 const QString& password) {
    PrepareDriverTests();
    TTestJob test;
    // The source format is always PDF; only the target format varies.
    test.job = std::make_unique<TDokumoProj>(ffPdf, outFormat);
    test.driver = CreateConverter(test.job.get());
    for (const QString& source : sources) {
        TFileInfo* file = test.job->Files()->NewFile();
        file->SetSource(source);
        file->SetUserPassword(password);
        file->SetOwerPasswd(password);
        // Each file is probed before it gets its page selection.
        test.driver->ProbeFile(file);
        file->SetPageScore(AllPagesWord());
    }
    AssignTargets(*test.job, outputFolder, true, true);
    return test;
}

bool RunToEnd(TTestJob& test) {
    TRecordingSink sink;
    test.driver->SetWindow(&sink);
    test.driver->Start();
    const bool over = sink.WaitFor([](const std::vector<TRecordedMessage>& all) {
        for (const auto& m : all)
            if (m.message == WM_FILE_DONE && (m.lParam == kFileDoneLast || m.lParam == kFileDoneStopped)) return true;
        return false;
    });
    // Both must hold: the sink saw the last or stopped file's message, and the driver ended within
    // 120000 ms.
    return test.driver->WaitRunOver(120000) && over;
}
