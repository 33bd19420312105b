// What dokumo-convert shows while it runs and when it is done: a progress
// bar per file on a terminal, plain lines otherwise, a summary table.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>
#include <map>
#include <vector>

#include "cli/BatchConvert.h"
#include "cli/FileResult.h"

class TConsoleView : public IBatchListener {
public:
    // `sources`: every file of the run, in order. Progress goes to `progress`
    // (bars when `terminal`), nothing of it when `quiet`.
    TConsoleView(const QStringList& sources, bool quiet, bool terminal, FILE* progress = stderr);
    ~TConsoleView() override;

    void FileStarted(int index) override;
    void Progress(int index, int percent) override;
    void FileFinished(int index, const TFileResult& result) override;
    void Notice(const QString& text) override;

    // The table (file, pages, status, seconds, result, note) and a count
    // line, to `out`.
    static void PrintSummary(const std::vector<TFileResult>& results, FILE* out);
    // The table as text (tests).
    static QString SummaryText(const std::vector<TFileResult>& results);
    // "[####......]" of `width` cells for `percent`.
    static QString Bar(int percent, int width);
    // "350 ms" below one second, "12.3 s" from there.
    static QString DurationText(double seconds);

private:
    QString Label(int index) const;
    QString FinishedLine(int index, const TFileResult& result) const;
    void Redraw(const QString& permanent = QString());
    void Write(const QString& text);

    QStringList m_sources;
    bool m_quiet;
    bool m_terminal;
    FILE* m_out;
    std::map<int, int> m_active;  // file index -> percent shown
    int m_drawnLines = 0;
};
