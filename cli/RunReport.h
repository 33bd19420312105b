// --report FILE: one JSON line per finished file, appended so that the runs
// of many processes and machines can share one file.
#pragma once

#include <QByteArray>
#include <QString>

#include "cli/FileResult.h"

// The line of `result` (with its "\n"): source, target, pages, status,
// note, seconds, engine_version; no result, no page count: null.
QByteArray ReportLine(const TFileResult& result, const QString& engineVersion);

class TRunReport {
public:
    TRunReport() = default;
    ~TRunReport();
    TRunReport(const TRunReport&) = delete;
    TRunReport& operator=(const TRunReport&) = delete;

    // Opens (creates) `path` for appending; false with `error`.
    bool Open(const QString& path, QString& error);
    bool IsOpen() const { return m_fd >= 0; }

    // Appends the line with one write on a file opened with O_APPEND: lines
    // of concurrent writers on a local file system never mix. False (with
    // `error`) when the line could not be written whole.
    bool Append(const TFileResult& result, const QString& engineVersion, QString& error);

private:
    int m_fd = -1;
    QString m_path;
};
