// dokumo-convert: the batch converter. Builds a job from the given PDF files
// and folders and runs it through the same driver and engine as the window.
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cstdio>

#include "cli/BatchConvert.h"
#include "cli/CliOptions.h"
#include "cli/ConsoleView.h"
#include "cli/ProgramSession.h"
#include "cli/WorkerPool.h"
#include "convert/EngineBinding.h"
#include "convert/TargetPath.h"
#include "jobs/FileFormatTable.h"

namespace {

void OnInterrupt(int) {
    InterruptRequested() = true;
}

void InstallInterruptHandler() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: waits wake up
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void Error(const QString& text) {
    std::fprintf(stderr, "dokumo-convert: %s\n", text.toUtf8().constData());
}

// The sources named on the command line: files as given, folders as the
// *.pdf files directly in them (by name). Each source once.
QStringList ExpandInputs(const QStringList& inputs) {
    QStringList sources;
    QSet<QString> seen;
    auto add = [&](const QString& path) {
        const QString absolute = QFileInfo(path).absoluteFilePath();
        if (!seen.contains(absolute)) {
            seen.insert(absolute);
            sources << absolute;
        }
    };
    for (const QString& input : inputs) {
        const QFileInfo info(input);
        if (!info.isDir()) {
            add(input);  // a missing or unreadable file is reported in its row
            continue;
        }
        QDir dir(input);
        const QStringList pdfs = dir.entryList({QStringLiteral("*.pdf"), QStringLiteral("*.PDF"), QStringLiteral("*.Pdf")},
                                               QDir::Files | QDir::Readable, QDir::Name);
        if (pdfs.isEmpty()) Error(QStringLiteral("no PDF file in the folder %1").arg(input));
        for (const QString& name : pdfs) add(dir.filePath(name));
    }
    return sources;
}

// Offsets a chunk's indices to the whole run's.
class TOffsetListener : public IBatchListener {
public:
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

int Convert(const TCliOptions& options) {
    const QStringList sources = ExpandInputs(options.Inputs);
    if (sources.isEmpty()) {
        Error(QStringLiteral("no PDF file to convert"));
        return kExitUsage;
    }
    QString outDir;
    if (!options.OutDir.isEmpty()) {
        outDir = QFileInfo(options.OutDir).absoluteFilePath();
        if (!QDir().mkpath(outDir) || !QFileInfo(outDir).isWritable()) {
            Error(QStringLiteral("cannot create or write to the output folder %1").arg(outDir));
            return kExitSomeFailed;
        }
    }

    // Targets: a result already there is left alone unless --redo; every
    // new result gets a name no file and no other result has.
    const QString ext = ExtNameOf(options.Format);
    std::vector<TFileResult> results(static_cast<size_t>(sources.size()));
    std::vector<TBatchFile> work;
    std::vector<size_t> workIndex;
    QSet<QString> reserved;
    const bool custom = !outDir.isEmpty();
    for (int i = 0; i < sources.size(); ++i) {
        const QString plain = PlainTargetPath(sources[i], outDir, ext, custom);
        if (!options.Redo && ResultExists(plain, ext) && QFileInfo(sources[i]).isFile()) {
            TFileResult& r = results[static_cast<size_t>(i)];
            r.Source = sources[i];
            r.State = TResultState::AlreadyConverted;
            r.Result = plain;
            r.Note = QStringLiteral("the result exists; --redo converts again");
            continue;
        }
        const QString target = AssignTargetPath(sources[i], outDir, ext, custom, reserved);
        reserved.insert(target);
        work.push_back({sources[i], target});
        workIndex.push_back(static_cast<size_t>(i));
    }

    TConsoleView view(sources, options.Quiet, isatty(STDERR_FILENO) == 1);
    for (size_t i = 0; i < results.size(); ++i)
        if (results[i].State == TResultState::AlreadyConverted) view.FileFinished(static_cast<int>(i), results[i]);

    // The view numbers files as given; work items map back through workIndex.
    class TWorkListener : public IBatchListener {
    public:
        TWorkListener(IBatchListener& view, const std::vector<size_t>& map) : m_view(view), m_map(map) {}
        void FileStarted(int i) override { m_view.FileStarted(Map(i)); }
        void Progress(int i, int p) override { m_view.Progress(Map(i), p); }
        void FileFinished(int i, const TFileResult& r) override { m_view.FileFinished(Map(i), r); }
        void Notice(const QString& t) override { m_view.Notice(t); }

    private:
        int Map(int i) const { return static_cast<int>(m_map[static_cast<size_t>(i)]); }
        IBatchListener& m_view;
        const std::vector<size_t>& m_map;
    } listener(view, workIndex);

    std::vector<TFileResult> done;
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
    for (size_t k = 0; k < done.size(); ++k) results[workIndex[k]] = done[k];

    if (!options.Quiet) TConsoleView::PrintSummary(results, stdout);
    if (InterruptRequested()) return kExitInterrupted;
    for (const TFileResult& r : results)
        if (!r.Ok()) return kExitSomeFailed;
    return kExitConverted;
}

}  // namespace

int main(int argc, char** argv) {
    InstallInterruptHandler();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(DOKUMO_VERSION_TEXT));
    QStringList args = app.arguments();
    const QString program = args.isEmpty() ? QString() : args.takeFirst();
    const bool worker = args.contains(QStringLiteral("--worker"));
    int status = kExitConverted;
    {
        // The run log keeps the first parameter; a password never reaches it.
        TProgramSession session(program, MaskedArguments(args).value(0), worker);
        TCliOptions options;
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
