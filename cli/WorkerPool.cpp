#include "cli/WorkerPool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/ProgramFolder.h"

extern char** environ;

namespace {

constexpr int kPollMs = 100;

// Worker -> parent lines: "S" started, "P <percent>", "N <text>" notice,
// "R <result>" the file's result (FileResult serialization).
void WriteLine(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

QString OneLine(QString text) {
    text.replace(u'\n', u' ');
    text.remove(u'\r');
    return text;
}

class TProtocolWriter : public IBatchListener {
public:
    void FileStarted(int) override { WriteLine(QStringLiteral("S")); }
    void Progress(int, int percent) override { WriteLine(QStringLiteral("P %1").arg(percent)); }
    void FileFinished(int, const TFileResult& result) override {
        WriteLine(QStringLiteral("R ") + SerializeResult(result));
    }
    void Notice(const QString& text) override { WriteLine(QStringLiteral("N ") + OneLine(text)); }
};

struct TWorker {
    pid_t Pid = -1;
    int Out = -1;  // its standard output
    int Index = -1;
    QByteArray Pending;
    bool HasResult = false;
};

bool WriteAll(int fd, const QByteArray& data) {
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// Starts a worker for `file`; the request goes through a pipe, so the
// password never appears in a command line.
bool Spawn(const TCliOptions& options, const TBatchFile& file, TWorker& worker) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return false;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);

    const std::string exe = platform::ExecutableFolder() + "dokumo-convert";
    std::vector<std::string> args{exe, "--worker", "--to", options.FormatName.toStdString()};
    if (options.Format == ffImage) {
        static const char* const types[] = {"jpg", "bmp", "png", "gif", "tiff"};
        args.push_back("--image-type");
        args.push_back(types[options.ImageType >= 0 && options.ImageType <= 4 ? options.ImageType : 0]);
        if (options.ExtractImages) args.push_back("--extract-images");
    }
    args.push_back("--ocr");
    args.push_back(RecognitionModeName(options.Recognition.Mode).toStdString());
    if (!options.Recognition.Languages.isEmpty()) {
        args.push_back("--ocr-lang");
        args.push_back(options.Recognition.Languages.toStdString());
    }
    if (!options.Pages.isEmpty()) {
        args.push_back("--pages");
        args.push_back(options.Pages.toStdString());
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (spawned != 0) {
        close(in[1]);
        close(out[0]);
        return false;
    }
    QByteArray request = QFile::encodeName(file.Source) + '\0' + QFile::encodeName(file.Target) + '\0' +
                         (options.HasPassword ? "1" : "0") + '\0' + options.Password.toUtf8() + '\0';
    // A worker that died at once closes its end: ignore SIGPIPE for this write.
    struct sigaction ignore {}, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    WriteAll(in[1], request);
    sigaction(SIGPIPE, &previous, nullptr);
    close(in[1]);
    worker.Pid = pid;
    worker.Out = out[0];
    return true;
}

QString ExitText(int status) {
    if (WIFSIGNALED(status)) return QStringLiteral("the worker process ended by signal %1").arg(WTERMSIG(status));
    return QStringLiteral("the worker process ended with status %1 and no result").arg(WEXITSTATUS(status));
}

}  // namespace

std::vector<TFileResult> ConvertInWorkers(const TCliOptions& options, const std::vector<TBatchFile>& files,
                                          IBatchListener& listener) {
    std::vector<TFileResult> results(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        results[i].Source = files[i].Source;
        results[i].State = TResultState::Stopped;
        results[i].Note = QStringLiteral("not started");
    }
    std::vector<TWorker> running;
    size_t next = 0;
    bool interruptPassed = false;
    while (next < files.size() || !running.empty()) {
        const bool interrupted = InterruptRequested();
        if (interrupted && !interruptPassed) {
            interruptPassed = true;
            for (const TWorker& w : running) kill(w.Pid, SIGINT);
        }
        while (!interrupted && next < files.size() && static_cast<int>(running.size()) < options.Jobs) {
            TWorker worker;
            worker.Index = static_cast<int>(next);
            if (!Spawn(options, files[next], worker)) {
                results[next].State = TResultState::Failed;
                results[next].Note = QStringLiteral("cannot start a worker process: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
                listener.FileFinished(worker.Index, results[next]);
            } else {
                running.push_back(worker);
            }
            ++next;
        }
        if (interrupted && running.empty()) break;
        std::vector<pollfd> fds;
        for (const TWorker& w : running) fds.push_back({w.Out, POLLIN, 0});
        if (fds.empty()) continue;
        const int ready = poll(fds.data(), fds.size(), kPollMs);
        if (ready <= 0) continue;
        for (size_t k = 0; k < fds.size(); ++k) {
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            TWorker& w = running[k];
            char buffer[4096];
            const ssize_t n = read(w.Out, buffer, sizeof buffer);
            if (n > 0) {
                w.Pending.append(buffer, n);
                qsizetype end;
                while ((end = w.Pending.indexOf('\n')) >= 0) {
                    const QString line = QString::fromUtf8(w.Pending.left(end));
                    w.Pending.remove(0, end + 1);
                    const QString rest = line.mid(2);
                    const size_t index = static_cast<size_t>(w.Index);
                    if (line == QStringLiteral("S")) {
                        listener.FileStarted(w.Index);
                    } else if (line.startsWith(QStringLiteral("P "))) {
                        listener.Progress(w.Index, rest.toInt());
                    } else if (line.startsWith(QStringLiteral("N "))) {
                        listener.Notice(rest);
                    } else if (line.startsWith(QStringLiteral("R "))) {
                        TFileResult result;
                        if (DeserializeResult(rest, result)) {
                            results[index] = result;
                            w.HasResult = true;
                        }
                    }
                }
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // End of the worker's output: collect it.
            close(w.Out);
            int status = 0;
            while (waitpid(w.Pid, &status, 0) < 0 && errno == EINTR) {
            }
            const size_t index = static_cast<size_t>(w.Index);
            if (!w.HasResult) {
                results[index].State = TResultState::Failed;
                results[index].Note = ExitText(status);
            }
            listener.FileFinished(w.Index, results[index]);
            w.Pid = -1;
        }
        running.erase(std::remove_if(running.begin(), running.end(), [](const TWorker& w) { return w.Pid < 0; }),
                      running.end());
    }
    for (size_t i = next; i < files.size(); ++i) listener.FileFinished(static_cast<int>(i), results[i]);
    return results;
}

int RunWorker(const TCliOptions& options) {
    QByteArray request;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        request.append(buffer, n);
    }
    const QList<QByteArray> fields = request.split('\0');
    if (fields.size() < 4) return kExitUsage;
    TCliOptions worker = options;
    worker.HasPassword = fields[2] == "1";
    worker.Password = QString::fromUtf8(fields[3]);
    TProtocolWriter writer;
    const std::vector<TFileResult> results =
        ConvertBatch(worker, {TBatchFile{QFile::decodeName(fields[0]), QFile::decodeName(fields[1])}}, writer);
    return results.front().Ok() ? kExitConverted : kExitSomeFailed;
}
