// Converts a list of files in this process: one job, one driver, the
// engine, and a console sink whose messages become listener calls.
#pragma once

#include <QString>

#include <atomic>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/FileResult.h"

// One source with the target the caller assigned (collision-free).
struct TBatchFile {
    QString Source;
    QString Target;
};

// What a batch reports while it runs; indices are those of the batch list.
// Called on the thread that runs the batch.
class IBatchListener {
public:
    virtual ~IBatchListener() = default;
    virtual void FileStarted(int index) = 0;
    virtual void Progress(int index, int percent) = 0;
    virtual void FileFinished(int index, const TFileResult& result) = 0;
    // A message box of the driver, or a notice about the whole batch.
    virtual void Notice(const QString& text) = 0;
};

// Set by the SIGINT handler; the batch stops its driver when it sees it.
std::atomic<bool>& InterruptRequested();

// Runs `files` (at most a job's 200 per call is the caller's choice) and
// returns one result per file, in order. FileFinished comes once per file.
std::vector<TFileResult> ConvertBatch(const TCliOptions& options, const std::vector<TBatchFile>& files,
                                      IBatchListener& listener);

// The largest job the window allows; longer lists run as several jobs.
inline constexpr int kMaxJobFiles = 200;
