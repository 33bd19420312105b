// --jobs N: N worker processes (the DOCX plug-in writes one document at a
// time per process), each converting file after file as the parent hands
// them out, biggest files first.
#pragma once

#include <QtGlobal>

#include <vector>

#include "cli/BatchConvert.h"
#include "cli/CliOptions.h"

// Runs `files` in up to options.Jobs workers (this program with --worker);
// results in order. A worker that dies fails only the file it had; the next
// file gets a new worker. Ctrl+C is passed on to the workers and no further
// file starts.
std::vector<TFileResult> ConvertInWorkers(const TCliOptions& options, const std::vector<TBatchFile>& files,
                                          IBatchListener& listener);

// The order in which files of these sizes are handed out: biggest first,
// equal sizes in list order.
std::vector<size_t> LongestFirstOrder(const std::vector<qint64>& sizes);

// The worker side: reads the password, then file after file (source,
// target) from standard input until it ends, converts each and reports on
// standard output. Returns the exit status.
int RunWorker(const TCliOptions& options);
