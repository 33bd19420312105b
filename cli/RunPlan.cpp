/*
 * Builds the file list of a run and plans which of those files this process converts. ExpandInputs
 * turns the inputs into unique absolute source paths. PlanRun gives targets across the whole list,
 * then keeps only the shard's positions, splitting them into results that are already finished and
 * work still to do.
 */
#include "cli/RunPlan.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

#include "convert/TargetPath.h"
#include "jobs/FileFormatTable.h"

QStringList ExpandInputs(const QStringList& inputs, const std::function<void(const QString&)>& warn) {
    QStringList sources;
    QSet<QString> seen;
    auto add = [&](const QString& path) {
        // Duplicates are found by absolute path: "a.pdf" and "./a.pdf" given from the same folder
        // count once, at the first position.
        const QString absolute = QFileInfo(path).absoluteFilePath();
        if (!seen.contains(absolute)) {
            seen.insert(absolute);
            sources << absolute;
        }
    };
    for (const QString& input : inputs) {
        const QFileInfo info(input);
        if (!info.isDir()) {
            add(input);  // a missing or unreadable file is reported in its row
            continue;
        }
        QDir dir(input);
        // Takes only the readable files directly in the folder, in name order, whose extension has
        // one of the three listed spellings.
        const QStringList pdfs = dir.entryList({QStringLiteral("*.pdf"), QStringLiteral("*.PDF"), QStringLiteral("*.Pdf")},
                                               QDir::Files | QDir::Readable, QDir::Name);
        if (pdfs.isEmpty()) warn(QStringLiteral("no PDF file in the folder %1").arg(input));
        for (const QString& name : pdfs) add(dir.filePath(name));
    }
    return sources;
}

std::vector<int> ShardPositions(int count, int index, int shards) {
    std::vector<int> positions;
    // Example: with 10 sources, index 1 of 3 shards gives positions 1, 4 and 7.
    for (int i = index; i < count; i += shards) positions.push_back(i);
    return positions;
}

TRunPlan PlanRun(QStringList sources, const TCliOptions& options, const QString& outDir) {
    // Sorted by UTF-16 code units, so every machine agrees on the order
    // whatever its locale.
    if (options.ShardCount > 1) std::sort(sources.begin(), sources.end());

    // Targets: a result already there is left alone unless --redo; every
    // new result gets a name no file and no other result has.
    const QString ext = ExtNameOf(options.Format);
    const bool custom = !outDir.isEmpty();
    QSet<QString> reserved;
    std::vector<TFileResult> results(static_cast<size_t>(sources.size()));
    std::vector<QString> targets(static_cast<size_t>(sources.size()));
    for (int i = 0; i < sources.size(); ++i) {
        TFileResult& r = results[static_cast<size_t>(i)];
        r.Source = sources[i];
        const QString plain = PlainTargetPath(sources[i], outDir, ext, custom);
        // A result counts as already there only when the source is a file. Such a source keeps its
        // plain path and gets no assigned target and no reservation.
        if (!options.Redo && ResultExists(plain, ext) && QFileInfo(sources[i]).isFile()) {
            r.State = TResultState::AlreadyConverted;
            r.Result = plain;
            r.Note = QStringLiteral("the result exists; --redo converts again");
            continue;
        }
        targets[static_cast<size_t>(i)] = AssignTargetPath(sources[i], outDir, ext, custom, reserved);
        // Each assigned target is reserved, so later sources in the list cannot be given the same
        // name.
        reserved.insert(targets[static_cast<size_t>(i)]);
    }

    TRunPlan plan;
    plan.AllSources = static_cast<int>(sources.size());
    for (int i : ShardPositions(static_cast<int>(sources.size()), options.ShardIndex, options.ShardCount)) {
        const size_t s = static_cast<size_t>(i);
        if (results[s].State != TResultState::AlreadyConverted) {
            plan.Work.push_back({sources[i], targets[s]});
            // Records the position this source is about to take in plan.Sources, which receives it
            // just below.
            plan.WorkIndex.push_back(static_cast<size_t>(plan.Sources.size()));
        }
        plan.Sources << sources[i];
        plan.Results.push_back(results[s]);
    }
    return plan;
}
