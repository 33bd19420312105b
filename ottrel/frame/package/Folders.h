// Folder services of the package assembly: the working folder tree and its
// removal.
#pragma once

#include <string>

namespace nsDOCX {

// True when `path` was created or already exists as a folder; false for an
// empty path, an existing non-folder, a missing parent or any other error.
bool MakeFolder(const std::string& path);

// Deletes `path` with everything in it; read-only entries are made
// writable first. Symbolic links are deleted, never followed. An empty path
// or the root folder is refused. True when nothing of it is left.
bool RemoveFolder(const std::string& path);

// Makes a fresh private folder "tpk_XXXXXX" (mode 0700) in `parent`, which
// must exist; empty when none can be made.
std::string MakeFreshFolderIn(const std::string& parent);

// MakeFreshFolderIn $TMPDIR (or /tmp).
std::string MakeDefaultWorkFolder();

}  // namespace nsDOCX
