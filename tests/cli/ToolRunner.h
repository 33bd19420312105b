// Runs dokumo-convert (or another program) as a child process with its
// output in files, for the end-to-end tests.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

struct TToolResult {
    int ExitStatus = -1;  // -1: ended by a signal
    QString Out;
    QString Err;
};

class TToolRunner {
public:
    // Children get a home, trash and log folder of their own, and leak
    // checking that knows the font library's process-lifetime caches.
    TToolRunner();

    // Starts `program` with `args`; `input` goes to its standard input.
    pid_t Start(const QString& program, const QStringList& args, const QByteArray& input = {});
    TToolResult Wait(pid_t pid);
    TToolResult Run(const QString& program, const QStringList& args, const QByteArray& input = {});

    QString Home() const { return m_home.path(); }

private:
    QTemporaryDir m_home;
    int m_runs = 0;
};

// The converter of the build's program folder.
QString ConverterPath();
