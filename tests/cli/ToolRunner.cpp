/*
 * Runs a program as a child process whose standard input, output and error are numbered files in a
 * temporary home folder, so a test can read what it printed once it ends. The constructor prepares
 * that home with a leak-suppression file and data and log folders. Start writes the input file,
 * builds an environment that points home, data, config and log into the home folder, and spawns.
 * Wait reaps a child and reads its output files, found through a pid-to-run map that Start fills.
 * Several children may be started before any of them is waited for.
 */
#include "ToolRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Maps each started child's pid to its run number so Wait can find that run's files. It lives at
// namespace scope, so every runner in the process shares it.
std::map<pid_t, int> g_runOf;

QString ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

QString ConverterPath() {
    return QStringLiteral(DOKUMO_DIST "/dokumo-convert");
}

TToolRunner::TToolRunner() {
    QFile suppressions(m_home.filePath("lsan.supp"));
    if (suppressions.open(QIODevice::WriteOnly)) suppressions.write("leak:libfontconfig.so\n");
    QDir(m_home.path()).mkpath("data");
    QDir(m_home.path()).mkpath("log");
}

pid_t TToolRunner::Start(const QString& program, const QStringList& args, const QByteArray& input) {
    // Run numbers start at 1, so the first child uses run1.in, run1.out and run1.err in the home
    // folder.
    const int run = ++m_runs;
    const QString base = m_home.filePath(QStringLiteral("run%1").arg(run));
    QFile in(base + ".in");
    if (in.open(QIODevice::WriteOnly)) in.write(input);
    in.close();

    std::vector<std::string> env;
    // Matches an inherited entry that the runner sets itself, by name prefix, so each such
    // variable appears once and with the runner's value.
    auto replaced = [](const std::string& entry) {
        for (const char* name : {"HOME=", "XDG_DATA_HOME=", "XDG_CONFIG_HOME=", "DOKUMO_LOG_DIR=", "LSAN_OPTIONS="})
            if (entry.rfind(name, 0) == 0) return true;
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!replaced(*e)) env.push_back(*e);
    const std::string home = m_home.path().toStdString();
    env.push_back("HOME=" + home);
    env.push_back("XDG_DATA_HOME=" + home + "/data");
    env.push_back("XDG_CONFIG_HOME=" + home + "/config");
    env.push_back("DOKUMO_LOG_DIR=" + home + "/log");
    env.push_back("LSAN_OPTIONS=suppressions=" + home + "/lsan.supp");
    std::vector<char*> envp;
    // These pointers point into the strings of env, so env must stay alive until the spawn call
    // below.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::vector<std::string> argStrings{program.toStdString()};
    for (const QString& a : args) argStrings.push_back(a.toStdString());
    std::vector<char*> argv;
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string inPath = (base + ".in").toStdString(), outPath = (base + ".out").toStdString(),
                      errPath = (base + ".err").toStdString();
    // The input file was written above, so the child reads exactly the given bytes and then end of
    // file. An empty input gives end of file at once.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, inPath.c_str(), O_RDONLY, 0);
    // Output and error are truncated, so nothing from an earlier file of the same name can be read
    // back.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // posix_spawnp searches PATH when the program has no slash. A failed spawn leaves pid at -1.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    g_runOf[pid] = run;
    return pid;
}

TToolResult TToolRunner::Wait(pid_t pid) {
    TToolResult result;
    // A failed start gives the default result: ExitStatus -1 and empty texts.
    if (pid <= 0) return result;
    int status = 0;
    // waitpid is called again for as long as it returns an error, such as when a signal interrupts
    // the wait.
    while (waitpid(pid, &status, 0) < 0) {
    }
    result.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The run number recorded by Start selects that run's own .out and .err files.
    const QString base = m_home.filePath(QStringLiteral("run%1").arg(g_runOf[pid]));
    result.Out = ReadAll(base + ".out");
    result.Err = ReadAll(base + ".err");
    return result;
}

TToolResult TToolRunner::Run(const QString& program, const QStringList& args, const QByteArray& input) {
    return Wait(Start(program, args, input));
}
