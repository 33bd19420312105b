/*
 * Turns batch listener calls into console output for the sources of one run. On a terminal it
 * keeps one bar line per converting file in m_active and repaints every bar after each change,
 * printing finished lines and notices above them. Elsewhere it writes a plain line when a file
 * starts and another when it finishes. Quiet mode writes only failures and notices.
 */
#include "cli/ConsoleView.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// These fixed widths keep every bar line the same length: the cells inside the brackets, and the
// fitted file name.
constexpr int kBarCells = 24;
constexpr int kNameWidth = 36;

// Long names keep their start and end.
QString Fit(const QString& text, int width) {
    // Short names are padded to exactly `width`. Example: with width 36, a 40-character name keeps
    // its first 18 and last 17 characters, with one marker character between them.
    if (text.size() <= width) return text.leftJustified(width);
    const int tail = (width - 1) / 2;
    return text.left(width - 1 - tail) + QChar(0x2026) + text.right(tail);
}

}  // namespace

TConsoleView::TConsoleView(const QStringList& sources, bool quiet, bool terminal, FILE* progress)
    : m_sources(sources), m_quiet(quiet), m_terminal(terminal), m_out(progress) {}

TConsoleView::~TConsoleView() {
    // With m_active emptied, Redraw moves up over the old bars, erases them and draws none.
    if (m_terminal && !m_active.empty()) {
        m_active.clear();
        Redraw();
    }
}

QString TConsoleView::Bar(int percent, int width) {
    // Integer division rounds down: 50% of 24 cells gives 12 '#', and 99% gives 23.
    const int filled = std::clamp(percent, 0, 100) * width / 100;
    return u'[' + QString(filled, u'#') + QString(width - filled, u'.') + u']';
}

QString TConsoleView::Label(int index) const {
    // The index is right-aligned to the digit count of the total. Example: with 120 sources, index
    // 4 gives "[  5/120] ".
    const int digits = static_cast<int>(QString::number(m_sources.size()).size());
    return QStringLiteral("[%1/%2] ").arg(index + 1, digits).arg(m_sources.size());
}

QString TConsoleView::FinishedLine(int index, const TFileResult& r) const {
    QString line = Label(index) + QFileInfo(m_sources.value(index)).fileName() + QStringLiteral(": ") + StateText(r.State);
    if (r.State == TResultState::Converted) line += QStringLiteral(" in ") + DurationText(r.Seconds);
    if (!r.Result.isEmpty()) line += QStringLiteral(" -> ") + r.Result;
    if (!r.Note.isEmpty()) line += QStringLiteral(" (") + r.Note + u')';
    return line;
}

void TConsoleView::Write(const QString& text) {
    std::fputs(text.toUtf8().constData(), m_out);
    std::fflush(m_out);
}

void TConsoleView::Redraw(const QString& permanent) {
    QString text;
    // Terminal control sequences move the cursor up over the lines drawn last time, then erase
    // from the line start downward, so the new frame replaces the old one in place.
    if (m_drawnLines > 0) text += QStringLiteral("\x1b[%1A").arg(m_drawnLines);
    text += QStringLiteral("\r\x1b[J");
    // A permanent line goes where the bars were and stays above the new bars, out of reach of
    // later redraws.
    if (!permanent.isEmpty()) text += permanent + u'\n';
    for (const auto& [index, percent] : m_active) {
        text += Label(index) + Fit(QFileInfo(m_sources.value(index)).fileName(), kNameWidth) + u' ' +
                Bar(percent, kBarCells) + QStringLiteral(" %1%").arg(percent, 3) + u'\n';
    }
    m_drawnLines = static_cast<int>(m_active.size());
    Write(text);
}

void TConsoleView::FileStarted(int index) {
    if (m_quiet) return;
    if (m_terminal) {
        m_active[index] = 0;
        Redraw();
    } else {
        Write(Label(index) + QFileInfo(m_sources.value(index)).fileName() + QStringLiteral(": converting\n"));
    }
}

void TConsoleView::Progress(int index, int percent) {
    if (m_quiet || !m_terminal) return;
    auto it = m_active.find(index);
    // Unknown files and unchanged percents are ignored, so repeated progress calls cause no
    // repaint.
    if (it == m_active.end() || it->second == percent) return;
    it->second = percent;
    Redraw();
}

void TConsoleView::FileFinished(int index, const TFileResult& result) {
    if (m_quiet) {
        if (!result.Ok()) Write(QStringLiteral("dokumo-convert: ") + FinishedLine(index, result) + u'\n');
        return;
    }
    if (m_terminal) {
        m_active.erase(index);
        Redraw(FinishedLine(index, result));
    } else {
        Write(FinishedLine(index, result) + u'\n');
    }
}

void TConsoleView::Notice(const QString& text) {
    const QString line = QStringLiteral("dokumo-convert: ") + text + u'\n';
    // The newline is dropped because Redraw adds its own after a permanent line; quiet runs and
    // plain output still get the notice as a whole line.
    if (m_terminal && !m_quiet)
        Redraw(line.chopped(1));
    else
        Write(line);
}

QString TConsoleView::DurationText(double seconds) {
    // The threshold is where milliseconds would round to 1000: 0.9994 gives "999 ms", and 0.9995
    // gives "1.0 s". Negative times show as "0 ms".
    if (seconds < 0.9995) return QStringLiteral("%1 ms").arg(std::max(0.0, seconds) * 1000, 0, 'f', 0);
    return QStringLiteral("%1 s").arg(seconds, 0, 'f', 1);
}

QString TConsoleView::SummaryText(const std::vector<TFileResult>& results) {
    const QStringList header{QStringLiteral("file"), QStringLiteral("pages"),  QStringLiteral("status"),
                             QStringLiteral("time"), QStringLiteral("result"), QStringLiteral("note")};
    std::vector<QStringList> rows{header};
    for (const TFileResult& r : results) {
        rows.push_back({r.Source, r.Pages < 0 ? QStringLiteral("-") : QString::number(r.Pages), StateText(r.State),
                        r.State == TResultState::Converted ? DurationText(r.Seconds) : QStringLiteral("-"),
                        r.Result.isEmpty() ? QStringLiteral("-") : r.Result, r.Note});
    }
    std::vector<int> widths(header.size(), 0);
    for (const QStringList& row : rows)
        for (int c = 0; c < row.size(); ++c) widths[static_cast<size_t>(c)] = std::max(widths[static_cast<size_t>(c)], static_cast<int>(row[c].size()));
    QString text;
    for (const QStringList& row : rows) {
        QString line;
        for (int c = 0; c < row.size(); ++c) {
            // Pages and time are right-aligned. Every other column is left-aligned, and the last
            // one is not padded.
            const bool number = c == 1 || c == 3;
            const int width = widths[static_cast<size_t>(c)];
            if (c + 1 == row.size())
                line += row[c];
            else
                line += (number ? row[c].rightJustified(width) : row[c].leftJustified(width)) + QStringLiteral("  ");
        }
        // trimmed drops the padding left before an empty note.
        text += line.trimmed() + u'\n';
    }
    int converted = 0, already = 0, skipped = 0, failed = 0, stopped = 0;
    for (const TFileResult& r : results) {
        switch (r.State) {
            case TResultState::Converted: ++converted; break;
            case TResultState::AlreadyConverted: ++already; break;
            case TResultState::Skipped: ++skipped; break;
            case TResultState::Failed: ++failed; break;
            case TResultState::Stopped: ++stopped; break;
        }
    }
    text += QStringLiteral("\n%1 file(s): %2 converted, %3 already converted, %4 skipped, %5 failed, %6 stopped\n")
                .arg(results.size()).arg(converted).arg(already).arg(skipped).arg(failed).arg(stopped);
    return text;
}

void TConsoleView::PrintSummary(const std::vector<TFileResult>& results, FILE* out) {
    std::fputs(SummaryText(results).toUtf8().constData(), out);
    std::fflush(out);
}
