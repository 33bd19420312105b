// The custom output folder: its check before a run, and the length rule of
// the targets.
#pragma once

#include <QString>

enum class TFolderState {
    Exists,     // the folder is there
    Creatable,  // missing, but its name is acceptable on an existing root
    Invalid,    // ".", a relative path, or a forbidden character
};

// "\" turned into "/", and a trailing "/" added. "." stays ".".
QString NormalizeOutputFolder(const QString& folder);
// The state of a normalized folder.
TFolderState OutputFolderState(const QString& normalized);

// Longest accepted target length (custom folder + file name, or the source
// path).
inline constexpr int kMaxTargetLength = 230;
int TargetLength(const QString& source, const QString& customFolder, bool custom);
