// What a run of dokumo-convert converts: the inputs expanded into files,
// the share of them this run takes (--shard), and each file's target.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "cli/BatchConvert.h"
#include "cli/CliOptions.h"
#include "cli/FileResult.h"

// The sources named by `inputs`: files as given, folders as the *.pdf
// files directly in them (by name). Absolute paths, each source once.
// `warn` hears about a folder without PDF files.
QStringList ExpandInputs(const QStringList& inputs, const std::function<void(const QString&)>& warn);

// The positions of `count` sources that shard `index` of `shards` takes:
// index, index + shards, ...
std::vector<int> ShardPositions(int count, int index, int shards);

struct TRunPlan {
    QStringList Sources;                 // this run's files, in summary order
    std::vector<TFileResult> Results;    // one per source; results already there are filled in
    std::vector<TBatchFile> Work;        // the files to convert, with their targets
    std::vector<size_t> WorkIndex;       // Work[k] is Sources[WorkIndex[k]]
    int AllSources = 0;                  // before sharding
};

// Plans the run over `sources` into `outDir` (empty: beside each source).
// With --shard the whole list is sorted and its targets are assigned before
// the shard is taken, so that every shard gives a file the name a single
// run would.
TRunPlan PlanRun(QStringList sources, const TCliOptions& options, const QString& outDir);
