/*
 * Writes the --report JSON lines. ReportLine builds each line by hand in a fixed key order and
 * uses QJsonDocument only to quote strings. TRunReport holds an append-mode descriptor and writes
 * each line with a single write call.
 */
#include "cli/RunReport.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <cerrno>
#include <cstring>

namespace {

QByteArray JsonString(const QString& text) {
    // Qt quotes a string only inside a document, so the string is wrapped in a one-element array
    // and the brackets are cut off. Example: a"b comes back as "a\"b".
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);  // the string inside "[...]"
}

}  // namespace

QByteArray ReportLine(const TFileResult& r, const QString& engineVersion) {
    QByteArray line = "{\"source\":" + JsonString(r.Source);
    line += ",\"target\":" + (r.Result.isEmpty() ? QByteArray("null") : JsonString(r.Result));
    line += ",\"pages\":" + (r.Pages < 0 ? QByteArray("null") : QByteArray::number(r.Pages));
    line += ",\"status\":" + JsonString(StateText(r.State));
    line += ",\"note\":" + JsonString(r.Note);
    line += ",\"seconds\":" + QByteArray::number(r.Seconds, 'f', 3);
    line += ",\"engine_version\":" + JsonString(engineVersion) + "}\n";
    return line;
}

TRunReport::~TRunReport() {
    if (m_fd >= 0) close(m_fd);
}

bool TRunReport::Open(const QString& path, QString& error) {
    m_path = path;
    // O_CLOEXEC keeps the descriptor out of processes started with exec; a newly created file gets
    // mode 0644.
    m_fd = open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0) error = QStringLiteral("cannot open the report file %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return m_fd >= 0;
}

bool TRunReport::Append(const TFileResult& result, const QString& engineVersion, QString& error) {
    const QByteArray line = ReportLine(result, engineVersion);
    ssize_t n;
    do {
        n = write(m_fd, line.constData(), static_cast<size_t>(line.size()));
    } while (n < 0 && errno == EINTR);
    // A write interrupted by a signal is retried, but a short write is never completed and counts
    // as a failure.
    if (n == line.size()) return true;
    // A second write could land between other writers' lines: none is made.
    error = n < 0 ? QStringLiteral("cannot write to the report file %1: %2")
                        .arg(m_path, QString::fromLocal8Bit(std::strerror(errno)))
                  : QStringLiteral("the report file %1 took only part of a line (disk full?)").arg(m_path);
    return false;
}
