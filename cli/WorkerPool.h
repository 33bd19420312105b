// --jobs N: each file converts in a worker process of its own (the DOCX
// plug-in writes one document per process), N at a time.
#pragma once

#include <vector>

#include "cli/BatchConvert.h"
#include "cli/CliOptions.h"

// Runs `files` in up to options.Jobs workers (this program with --worker);
// results in order. Ctrl+C is passed on to the workers and no further one
// starts.
std::vector<TFileResult> ConvertInWorkers(const TCliOptions& options, const std::vector<TBatchFile>& files,
                                          IBatchListener& listener);

// The worker side: reads one file (source, target, password) from standard
// input, converts it and reports on standard output. Returns the exit status.
int RunWorker(const TCliOptions& options);
