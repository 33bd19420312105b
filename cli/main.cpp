// dokumo-convert: the batch converter. Builds a job from the given PDF files
// and folders and runs it through the same driver and engine as the window.
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

#include "cli/BatchConvert.h"
#include "cli/CliOptions.h"
#include "cli/ConsoleView.h"
#include "cli/ProgramSession.h"
#include "cli/RunPlan.h"
#include "cli/RunReport.h"
#include "cli/WorkerPool.h"
#include "convert/EngineBinding.h"
#include "shell/AppInfo.h"

namespace {

// Only sets the flag returned by InterruptRequested(). Convert reads that flag after the run to
// choose kExitInterrupted.
void OnInterrupt(int) {
    InterruptRequested() = true;
}

// SIGINT and SIGTERM are handled alike. Without SA_RESTART a blocking system call returns with
// EINTR when the signal arrives, so a wait in progress can notice the flag instead of silently
// resuming.
void InstallInterruptHandler() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: waits wake up
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Every message goes to standard error as UTF-8, with the program name in front.
void Error(const QString& text) {
    std::fprintf(stderr, "dokumo-convert: %s\n", text.toUtf8().constData());
}

// Offsets a chunk's indices to the whole run's.
class TOffsetListener : public IBatchListener {
public:
    // Each ConvertBatch call numbers its chunk's files from 0. Adding the chunk's start turns them
    // back into positions in the whole work list; local index 3 in the chunk starting at
    // kMaxJobFiles becomes kMaxJobFiles + 3.
    TOffsetListener(IBatchListener& target, int offset) : m_target(target), m_offset(offset) {}
    void FileStarted(int index) override { m_target.FileStarted(index + m_offset); }
    void Progress(int index, int percent) override { m_target.Progress(index + m_offset, percent); }
    void FileFinished(int index, const TFileResult& result) override {
        m_target.FileFinished(index + m_offset, result);
    }
    void Notice(const QString& text) override { m_target.Notice(text); }

private:
    IBatchListener& m_target;
    int m_offset;
};

// Appends each finished file to the --report file on its way to the view.
class TReportingListener : public IBatchListener {
public:
    TReportingListener(IBatchListener& view, TRunReport& report) : m_view(view), m_report(report) {}
    void FileStarted(int i) override { m_view.FileStarted(i); }
    void Progress(int i, int p) override { m_view.Progress(i, p); }
    // Only the first report write failure is shown through Notice; later ones stay silent. The
    // file reaches the view either way, and nothing is appended when no --report file was opened.
    void FileFinished(int i, const TFileResult& r) override {
        QString error;
        if (m_report.IsOpen() && !m_report.Append(r, AppFileVersion(), error) && !m_warned) {
            m_warned = true;
            m_view.Notice(error);
        }
        m_view.FileFinished(i, r);
    }
    void Notice(const QString& t) override { m_view.Notice(t); }

private:
    IBatchListener& m_view;
    TRunReport& m_report;
    bool m_warned = false;
};

int Convert(const TCliOptions& options) {
    // Returns kExitUsage when the inputs give no PDF. It returns kExitSomeFailed when the output
    // folder or report cannot be set up, and otherwise the status of the run.
    const QStringList sources = ExpandInputs(options.Inputs, Error);
    if (sources.isEmpty()) {
        Error(QStringLiteral("no PDF file to convert"));
        return kExitUsage;
    }
    QString outDir;
    if (!options.OutDir.isEmpty()) {
        // The output folder is made absolute and created with its parents before any conversion.
        // The writability check catches a folder that exists but cannot be written.
        outDir = QFileInfo(options.OutDir).absoluteFilePath();
        if (!QDir().mkpath(outDir) || !QFileInfo(outDir).isWritable()) {
            Error(QStringLiteral("cannot create or write to the output folder %1").arg(outDir));
            return kExitSomeFailed;
        }
    }
    TRunReport report;
    if (!options.ReportFile.isEmpty()) {
        QString error;
        if (!report.Open(options.ReportFile, error)) {
            Error(error);
            return kExitSomeFailed;
        }
    }

    // PlanRun fills in results for files it finds already converted and lists the rest in Work.
    // workIndex[k] is the position in results of work[k].
    TRunPlan plan = PlanRun(sources, options, outDir);
    if (plan.Sources.isEmpty()) {
        // More shards than files: this one has nothing to do, which is no failure.
        if (!options.Quiet)
            Error(QStringLiteral("shard %1/%2 has no file (there are %3)")
                      .arg(options.ShardIndex).arg(options.ShardCount).arg(plan.AllSources));
        return kExitConverted;
    }
    std::vector<TFileResult>& results = plan.Results;
    const std::vector<size_t>& workIndex = plan.WorkIndex;
    const std::vector<TBatchFile>& work = plan.Work;

    TConsoleView view(plan.Sources, options.Quiet, isatty(STDERR_FILENO) == 1);
    TReportingListener reporting(view, report);
    // Files already converted are passed through the reporting listener first, so they reach both
    // the report and the view before any work starts.
    for (size_t i = 0; i < results.size(); ++i)
        if (results[i].State == TResultState::AlreadyConverted) reporting.FileFinished(static_cast<int>(i), results[i]);

    // The view numbers files as given; work items map back through workIndex.
    class TWorkListener : public IBatchListener {
    public:
        TWorkListener(IBatchListener& view, const std::vector<size_t>& map) : m_view(view), m_map(map) {}
        void FileStarted(int i) override { m_view.FileStarted(Map(i)); }
        void Progress(int i, int p) override { m_view.Progress(Map(i), p); }
        void FileFinished(int i, const TFileResult& r) override { m_view.FileFinished(Map(i), r); }
        void Notice(const QString& t) override { m_view.Notice(t); }

    private:
        // Turns a work position reported by the engine into the file's position among all given
        // files. For example, work item 0 may be file 4 when files 0 to 3 were already converted.
        // The chain runs TOffsetListener, then this, then TReportingListener, then the console
        // view.
        int Map(int i) const { return static_cast<int>(m_map[static_cast<size_t>(i)]); }
        IBatchListener& m_view;
        const std::vector<size_t>& m_map;
    } listener(reporting, workIndex);
    std::vector<TFileResult> done;
    // With more than one job, the whole work list goes to worker processes. Otherwise it is
    // converted in this process in chunks starting at 0, kMaxJobFiles, 2 × kMaxJobFiles and so on;
    // the last chunk holds the remainder.
    if (options.Jobs > 1) {
        done = ConvertInWorkers(options, work, listener);
    } else {
        for (size_t start = 0; start < work.size(); start += kMaxJobFiles) {
            const std::vector<TBatchFile> chunk(work.begin() + static_cast<std::ptrdiff_t>(start),
                                                work.begin() + static_cast<std::ptrdiff_t>(std::min(work.size(), start + kMaxJobFiles)));
            TOffsetListener offset(listener, static_cast<int>(start));
            std::vector<TFileResult> part = ConvertBatch(options, chunk, offset);
            done.insert(done.end(), part.begin(), part.end());
        }
    }
    // done is in work order, so each result goes back to its file's place in results.
    for (size_t k = 0; k < done.size(); ++k) results[workIndex[k]] = done[k];

    if (!options.Quiet) TConsoleView::PrintSummary(results, stdout);
    // An interrupt outranks failures, and kExitInterrupted is returned even if some files failed.
    // Otherwise any file that is not Ok gives kExitSomeFailed.
    if (InterruptRequested()) return kExitInterrupted;
    for (const TFileResult& r : results)
        if (!r.Ok()) return kExitSomeFailed;
    return kExitConverted;
}

}  // namespace

int main(int argc, char** argv) {
    RestartWithRecogniserThreadLimit(argv);
    InstallInterruptHandler();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(DOKUMO_VERSION_TEXT));
    QStringList args = app.arguments();
    const QString program = args.isEmpty() ? QString() : args.takeFirst();
    // --worker is looked for in the raw arguments before parsing, so the session is marked as a
    // worker even when parsing fails.
    const bool worker = args.contains(QStringLiteral("--worker"));
    // The inner block below ends the session, running its destructor, before main returns status.
    int status = kExitConverted;
    {
        // The run log keeps the first parameter; a password never reaches it.
        TProgramSession session(program, MaskedArguments(args).value(0), worker);
        TCliOptions options;
        // A parse error takes precedence over every option. After that, --help, --version,
        // --worker and the layout dump are tried in that order, and only a plain run reaches
        // Convert.
        const QString error = ParseCliOptions(args, options);
        if (!error.isEmpty()) {
            Error(error);
            std::fprintf(stderr, "Try 'dokumo-convert --help'.\n");
            status = kExitUsage;
        } else if (options.Help) {
            std::fputs(UsageText().toUtf8().constData(), stdout);
        } else if (options.Version) {
            std::printf("dokumo-convert %s\n", qPrintable(QCoreApplication::applicationVersion()));
        } else if (options.Worker) {
            status = RunWorker(options);
        } else if (options.DumpFirst > 0) {
            QString dumpError;
            // The dump uses only the first input, with the given password and options.DumpFirst
            // through DumpLast.
            if (!DumpEngineLayout(EngineFolder(), options.Inputs.first(), options.Password, options.DumpFirst,
                                  options.DumpLast, dumpError)) {
                Error(dumpError);
                status = kExitSomeFailed;
            }
        } else {
            status = Convert(options);
        }
    }
    return status;
}
