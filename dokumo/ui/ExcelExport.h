// The developer's performance sheet: one row per file of the job, written
// as an .xlsx workbook.
#pragma once

#include <QList>
#include <QString>

struct TPerformanceRow {
    QString FileName;
    QString PageText;
    double Seconds = 0;
    qint64 SourceSize = 0;
    qint64 ResultSize = 0;
};

// The header texts, in column order.
const QStringList& PerformanceHeader();
// Size in KiB rounded up, as "%.0d  KB".
QString KiloText(qint64 bytes);

// Writes the workbook to `path` completely or not at all. False with
// `error` when it cannot be written.
bool WritePerformanceWorkbook(const QString& path, const QList<TPerformanceRow>& rows, QString* error);
