// Where a file's result goes, without ever reusing an existing name.
#pragma once

#include <QSet>
#include <QString>

class TPDFProj;

// The target of `source` for the output extension `ext` (".docx", ".html",
// ".img", ...). The target lies beside the source, or in `folder` when
// `customFolder` is set and `folder` is not empty. For ".html" it is
// "<name>/index.html" in a folder of its own, for ".img" the folder
// "<name>"; other extensions replace the source's. While the name exists on
// disk or is in `reserved` (targets given to earlier files of the same
// assignment), "(1)", "(2)", ... is appended to the name.
QString AssignTargetPath(const QString& source, const QString& folder, const QString& ext, bool customFolder,
                         const QSet<QString>& reserved = {});

// The same target before any "(n)" is appended.
QString PlainTargetPath(const QString& source, const QString& folder, const QString& ext, bool customFolder);

// Whether a target (file, HTML page folder or image folder) exists.
bool TargetExists(const QString& outFile, const QString& ext);

// Whether a result of this format is at `outFile`: the file; for HTML the
// page in its folder; for images a picture named after the folder in it.
// A folder another format left there is not one.
bool ResultExists(const QString& outFile, const QString& ext);

// Gives every file of `job` its target for the job's output format. Unless
// `redoAll`, a file that is not fsNew and whose target still exists keeps
// both; every other file goes back from fsFinish to fsNew and gets a fresh
// target, distinct from the targets of the other files.
void AssignTargets(TPDFProj& job, const QString& folder, bool customFolder, bool redoAll);
