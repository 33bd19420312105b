/*
 * Makes a private temporary folder on the first path request and hands out numbered file paths in
 * it; the destructor removes the folder with its contents.
 */
#include "operation/ScratchFolder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "com/Log.h"

namespace engine {

TScratchFolder::~TScratchFolder() {
    if (m_path.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);  // removes links, never follows them
    if (ec) LogLine("scratch folder \"%s\" not removed: %s", m_path.c_str(), ec.message().c_str());
}

std::string TScratchFolder::NewFilePath(const std::string& stem, const std::string& ext) {
    if (m_path.empty()) {
        std::string base = "/tmp";
        if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) base = tmp;
        while (base.size() > 1 && base.back() == '/') base.pop_back();
        std::string pattern = base + "/vhbusdocs-XXXXXX";
        // On failure the path stays empty, so the next call tries again.
        if (!mkdtemp(pattern.data())) {
            LogLine("no scratch folder in \"%s\": %s", base.c_str(), std::strerror(errno));
            return {};
        }
        m_path = pattern;
    }
    // One counter serves all stems: "page-3-1.jpg" then "page-4-2.jpg".
    return m_path + "/" + stem + "-" + std::to_string(++m_counter) + ext;
}

}  // namespace engine
