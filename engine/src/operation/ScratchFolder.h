// The private folder of one run for its scratch files (page pictures): made
// with mkdtemp (mode 0700, a fresh name) in $TMPDIR or /tmp on first use, and
// removed with everything in it when the owner goes. Nobody else can place a
// file or a link in it, so names inside it need no guessing game.
#pragma once

#include <string>

namespace engine {

class TScratchFolder {
public:
    TScratchFolder() = default;
    ~TScratchFolder();
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    // A path for a new file in the folder, unique for this folder ("page-3-1.jpg"
    // for stem "page-3", ext ".jpg"); empty when the folder cannot be made.
    std::string NewFilePath(const std::string& stem, const std::string& ext);
    // The folder, or empty before the first NewFilePath.
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    unsigned m_counter = 0;
};

}  // namespace engine
