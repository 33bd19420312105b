/*
 * Converts a batch in child processes of this executable started with --worker. The parent writes
 * a header holding the password, then NUL-ended source and target pairs, to each worker's standard
 * input. RunWorker converts each pair and answers with the line protocol below. ConvertInWorkers
 * polls every worker's output, forwards the lines to the listener and hands out the next file,
 * largest first, whenever a worker finishes one. On an interrupt it signals the workers and stops
 * handing out files.
 */
#include "cli/WorkerPool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/ProgramFolder.h"

extern char** environ;

namespace {

// Poll timeout, so the loop checks for an interrupt at least this often even when no worker
// writes.
constexpr int kPollMs = 100;

// Worker -> parent lines, per file: "S" started, "P <percent>", "N <text>"
// notice, "R <result>" the file's result (FileResult serialization; the
// last one counts), "E" the worker is done with the file.
void WriteLine(const QString& line) {
    // Flushed after each line, since stdout is a pipe to the parent and progress must arrive while
    // the file is still converting.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

QString OneLine(QString text) {
    // A notice with line breaks would split into several protocol lines. Example: "a\nb" becomes
    // "a b".
    text.replace(u'\n', u' ');
    text.remove(u'\r');
    return text;
}

// The file index is ignored: each ConvertBatch call in a worker has exactly one file, and the
// parent knows which file it sent.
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
    int In = -1;   // its standard input: requests
    int Out = -1;  // its standard output: protocol lines
    int Index = -1;  // the file it converts, -1 while idle
    // Bytes read after the last complete line, kept for the next read.
    QByteArray Pending;
    // Set by a readable "R" line for the current file.
    bool HasResult = false;
};

bool WriteAll(int fd, const QByteArray& data) {
    // A worker that died closes its end: the write fails instead of SIGPIPE.
    struct sigaction ignore {}, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    qsizetype done = 0;
    bool ok = true;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += n;
    }
    sigaction(SIGPIPE, &previous, nullptr);
    return ok;
}

// Starts a worker that converts the files sent to it one after another
// (its start-up, engine and fonts serve many files). The password goes
// through the pipe, so it never appears in a command line.
bool Spawn(const TCliOptions& options, TWorker& worker) {
    int in[2], out[2];
    // With close-on-exec, a worker keeps no pipe end except the copies placed on its standard
    // input and output, so no worker holds another worker's pipe.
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
    args.push_back("--layout");
    args.push_back(options.FlowParagraphs ? "flow" : "exact");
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
    // The parent closes the child's ends. Once the worker exits, no write end of its output pipe
    // is left open, so the parent's read returns end-of-file and the worker gets collected.
    close(in[0]);
    close(out[1]);
    if (spawned != 0) {
        close(in[1]);
        close(out[0]);
        // posix_spawn returns its error instead of setting errno, and the caller reports
        // strerror(errno).
        errno = spawned;
        return false;
    }
    worker.Pid = pid;
    worker.In = in[1];
    worker.Out = out[0];
    worker.Index = -1;
    // Two NUL-ended fields that RunWorker reads first: "1" or "0", then the password.
    const QByteArray header = QByteArray(options.HasPassword ? "1" : "0") + '\0' + options.Password.toUtf8() + '\0';
    WriteAll(worker.In, header);  // a worker that died at once shows as one without result
    return true;
}

bool SendFile(const TWorker& worker, const TBatchFile& file) {
    // The paths are in file name encoding. A NUL byte cannot occur in a path, so it ends each
    // field.
    return WriteAll(worker.In, QFile::encodeName(file.Source) + '\0' + QFile::encodeName(file.Target) + '\0');
}

QString ExitText(int status) {
    if (WIFSIGNALED(status)) return QStringLiteral("the worker process ended by signal %1").arg(WTERMSIG(status));
    return QStringLiteral("the worker process ended with status %1 and no result").arg(WEXITSTATUS(status));
}

// Reads NUL-ended fields from standard input.
class TFieldReader {
public:
    // False at the end of input or on an interrupt.
    bool Next(QByteArray& field) {
        for (;;) {
            // Bytes after a found field stay in the buffer, so a single read can serve several
            // fields.
            const qsizetype end = m_buffer.indexOf('\0');
            if (end >= 0) {
                field = m_buffer.left(end);
                m_buffer.remove(0, end + 1);
                return true;
            }
            char chunk[4096];
            const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
            // An interrupted read is retried unless an interrupt was requested; in that case it
            // returns false, just as at the end of input.
            if (n < 0 && errno == EINTR && !InterruptRequested()) continue;
            if (n <= 0) return false;
            m_buffer.append(chunk, n);
        }
    }

private:
    QByteArray m_buffer;
};

}  // namespace

std::vector<size_t> LongestFirstOrder(const std::vector<qint64>& sizes) {
    std::vector<size_t> order(sizes.size());
    // The stable sort keeps equal sizes in input order: sizes {5, 9, 5} give the order {1, 0, 2}.
    // A missing file has size 0 and goes last.
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
    return order;
}

std::vector<TFileResult> ConvertInWorkers(const TCliOptions& options, const std::vector<TBatchFile>& files,
                                          IBatchListener& listener) {
    std::vector<TFileResult> results(files.size());
    std::vector<qint64> sizes(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        results[i].Source = files[i].Source;
        // Every file starts as stopped and not started, and a file that is never handed out keeps
        // that state.
        results[i].State = TResultState::Stopped;
        results[i].Note = QStringLiteral("not started");
        sizes[i] = QFileInfo(files[i].Source).size();
    }
    // The biggest files first, so that no long file starts last while the
    // other workers run out of work.
    const std::vector<size_t> order = LongestFirstOrder(sizes);
    std::vector<bool> finished(files.size(), false);
    auto finish = [&](size_t index) {
        finished[index] = true;
        listener.FileFinished(static_cast<int>(index), results[index]);
    };

    std::vector<TWorker> workers;
    size_t next = 0;  // into `order`
    bool interruptPassed = false;
    auto assign = [&](TWorker& w) {
        // When no file is left, or after an interrupt, the worker stays idle with Index -1, and
        // the loop below closes its input.
        if (next >= order.size() || InterruptRequested()) return;
        const size_t index = order[next++];
        w.Index = static_cast<int>(index);
        w.HasResult = false;
        if (!SendFile(w, files[index])) {
            // Its end shows on its output; the file is failed there.
        }
    };
    while (true) {
        const bool interrupted = InterruptRequested();
        if (interrupted && !interruptPassed) {
            interruptPassed = true;
            // On the first pass after an interrupt, each worker gets SIGINT and loses its input.
            // Their outputs are still read to the end, so a result sent while stopping is kept.
            for (TWorker& w : workers) {
                kill(w.Pid, SIGINT);
                if (w.In >= 0) close(w.In);  // no further file
                w.In = -1;
            }
        }
        // A worker for every file still waiting, up to --jobs.
        while (!interrupted && next < order.size() && static_cast<int>(workers.size()) < options.Jobs) {
            TWorker worker;
            // A failed start fails the file that worker would have taken, and the loop tries again
            // for the next file.
            if (!Spawn(options, worker)) {
                const size_t index = order[next++];
                results[index].State = TResultState::Failed;
                results[index].Note = QStringLiteral("cannot start a worker process: %1")
                                          .arg(QString::fromLocal8Bit(std::strerror(errno)));
                finish(index);
                continue;
            }
            assign(worker);
            workers.push_back(worker);
        }
        // Idle workers with no file left to give are told so by the end of
        // their input.
        for (TWorker& w : workers) {
            // Closing the input ends RunWorker's read loop; the worker then exits, and its output
            // reaches end-of-file below.
            if (w.Index < 0 && w.In >= 0 && (next >= order.size() || interrupted)) {
                close(w.In);
                w.In = -1;
            }
        }
        if (workers.empty()) break;
        std::vector<pollfd> fds;
        for (const TWorker& w : workers) fds.push_back({w.Out, POLLIN, 0});
        const int ready = poll(fds.data(), fds.size(), kPollMs);
        // On a timeout or a poll error, the loop goes back to check for an interrupt.
        if (ready <= 0) continue;
        for (size_t k = 0; k < fds.size(); ++k) {
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            TWorker& w = workers[k];
            char buffer[4096];
            const ssize_t n = read(w.Out, buffer, sizeof buffer);
            if (n > 0) {
                w.Pending.append(buffer, n);
                qsizetype end;
                while ((end = w.Pending.indexOf('\n')) >= 0) {
                    const QString line = QString::fromUtf8(w.Pending.left(end));
                    w.Pending.remove(0, end + 1);
                    // Lines from a worker that has no file are dropped.
                    if (w.Index < 0) continue;
                    const QString rest = line.mid(2);
                    const size_t index = static_cast<size_t>(w.Index);
                    if (line == QStringLiteral("S")) {
                        listener.FileStarted(w.Index);
                    } else if (line.startsWith(QStringLiteral("P "))) {
                        listener.Progress(w.Index, rest.toInt());
                    } else if (line.startsWith(QStringLiteral("N "))) {
                        listener.Notice(rest);
                    } else if (line.startsWith(QStringLiteral("R "))) {
                        // The last result of a file counts (a stop can undo one).
                        TFileResult result;
                        if (DeserializeResult(rest, result)) {
                            results[index] = result;
                            w.HasResult = true;
                        }
                    } else if (line == QStringLiteral("E")) {
                        if (!w.HasResult) {
                            results[index].State = TResultState::Failed;
                            results[index].Note = QStringLiteral("the worker process sent no readable result");
                        }
                        finish(index);
                        w.Index = -1;
                        // After "E" the file is reported, and the same worker gets the next file
                        // in order.
                        assign(w);
                    }
                }
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // End of the worker's output: collect it; the file it had, if
            // any, failed with it.
            close(w.Out);
            if (w.In >= 0) close(w.In);
            int status = 0;
            while (waitpid(w.Pid, &status, 0) < 0 && errno == EINTR) {
            }
            // A file that got a result but no "E" keeps that result. Without a result it fails
            // with the text of the exit status.
            if (w.Index >= 0) {
                const size_t index = static_cast<size_t>(w.Index);
                if (!w.HasResult) {
                    results[index].State = TResultState::Failed;
                    results[index].Note = ExitText(status);
                }
                finish(index);
            }
            // Marks the worker for removal after the scan, because erasing now would shift
            // `workers` away from the matching entries of `fds`.
            w.Pid = -1;
        }
        workers.erase(std::remove_if(workers.begin(), workers.end(), [](const TWorker& w) { return w.Pid < 0; }),
                      workers.end());
    }
    // Files never handed out because of an interrupt are reported now, still marked as not
    // started.
    for (size_t i = 0; i < files.size(); ++i)
        if (!finished[i]) finish(i);
    return results;
}

int RunWorker(const TCliOptions& options) {
    TFieldReader reader;
    QByteArray hasPassword, password;
    // The header must come first; without it the worker exits with kExitUsage.
    if (!reader.Next(hasPassword) || !reader.Next(password)) return kExitUsage;
    TCliOptions worker = options;
    worker.HasPassword = hasPassword == "1";
    worker.Password = QString::fromUtf8(password);
    // Overwrites the received byte copy of the password once it has been converted.
    password.fill('\0');
    TProtocolWriter writer;
    int status = kExitConverted;
    QByteArray source, target;
    while (!InterruptRequested() && reader.Next(source) && reader.Next(target)) {
        // Each pair is its own one-file batch, so every line the protocol writer sends belongs to
        // the file the parent just sent.
        const std::vector<TFileResult> results =
            ConvertBatch(worker, {TBatchFile{QFile::decodeName(source), QFile::decodeName(target)}}, writer);
        if (!results.front().Ok()) status = kExitSomeFailed;
        // Tells the parent this file is done, whether or not a result was sent.
        WriteLine(QStringLiteral("E"));
    }
    return status;
}
