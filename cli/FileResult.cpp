/*
 * Gives each result state its summary word, and turns a TFileResult into one tab-separated line of
 * seven fields and back, for results sent by worker processes. Escaping keeps tabs and line breaks
 * inside fields from breaking that line.
 */
#include "cli/FileResult.h"

#include <QStringList>

namespace {

// Backslashes are doubled so that Unescape can tell them from escapes. A tab becomes backslash-t,
// while a literal backslash followed by t becomes two backslashes and a t.
QString Escape(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

QString Unescape(const QString& text) {
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        // A lone backslash at the end is kept. Any other escaped character stands for itself,
        // which also undoes a doubled backslash.
        if (text.at(i) != u'\\' || i + 1 == text.size()) {
            out += text.at(i);
            continue;
        }
        const QChar next = text.at(++i);
        out += next == u't' ? QChar(u'\t') : next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r') : next;
    }
    return out;
}

}  // namespace

QString StateText(TResultState state) {
    switch (state) {
        case TResultState::Converted:
            return QStringLiteral("converted");
        case TResultState::AlreadyConverted:
            return QStringLiteral("already converted");
        case TResultState::Skipped:
            return QStringLiteral("skipped");
        case TResultState::Failed:
            return QStringLiteral("failed");
        case TResultState::Stopped:
            return QStringLiteral("stopped");
    }
    // Reached only for values outside the enumeration.
    return QString();
}

QString SerializeResult(const TFileResult& r) {
    // The state travels as its enumerator position, so both sides rely on the same enumerator
    // order.
    return QStringList{Escape(r.Source),
                       QString::number(r.Pages),
                       QString::number(static_cast<int>(r.State)),
                       QString::number(r.Seconds, 'f', 3),
                       Escape(r.Result),
                       Escape(r.Note),
                       r.Scanned ? QStringLiteral("1") : QStringLiteral("0")}
        .join(u'\t');
}

bool DeserializeResult(const QString& line, TFileResult& r) {
    const QStringList parts = line.split(u'\t');
    // Anything but exactly seven fields is rejected.
    if (parts.size() != 7) return false;
    bool ok = true, okPages = false, okState = false, okSeconds = false;
    r.Source = Unescape(parts[0]);
    r.Pages = parts[1].toInt(&okPages);
    const int state = parts[2].toInt(&okState);
    r.Seconds = parts[3].toDouble(&okSeconds);
    r.Result = Unescape(parts[4]);
    r.Note = Unescape(parts[5]);
    r.Scanned = parts[6] == QStringLiteral("1");
    // The fields are stored before this check, so on false the other members may already be
    // overwritten; only State is left as it was. Any Scanned field other than "1" reads as false.
    ok = okPages && okState && okSeconds && state >= 0 && state <= static_cast<int>(TResultState::Stopped);
    if (ok) r.State = static_cast<TResultState>(state);
    return ok;
}
