/*
 * Finds where Tesseract language models live and trims a '+'-joined request down to the installed
 * ones. The folder comes from TESSDATA_PREFIX when it is set and non-empty, else from a fixed
 * system path. Each name is checked for plain characters before it is joined into a file path.
 * Kept names stay in the asked order without repeats, with "eng" as the fallback.
 */
#include "ocr/OcrSettings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

namespace engine {
namespace {

constexpr const char* kSystemDataFolder = "/usr/share/tesseract-ocr/5/tessdata";
constexpr size_t kMaxLanguageName = 32;

// Model names are letters, digits and '_' ("chi_sim"): nothing that could
// leave the data folder.
bool PlainModelName(const std::string& name) {
    // Empty names and names over 32 characters are rejected before any character check.
    if (name.empty() || name.size() > kMaxLanguageName) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

bool ModelInstalled(const std::string& folder, const std::string& name) {
    struct stat st {};
    const std::string path = folder + "/" + name + ".traineddata";
    // Only a regular file counts; a folder with that name does not.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string LanguageDataFolder() {
    const char* prefix = std::getenv("TESSDATA_PREFIX");
    if (prefix && *prefix) {
        std::string folder = prefix;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        return folder;
    }
    return kSystemDataFolder;
}

std::string UsableLanguages(const std::string& requested, const std::string& folder,
                            std::vector<std::string>& missing) {
    std::vector<std::string> kept;
    size_t start = 0;
    // The test is <= so the name after the last '+' is read: "eng+deu" yields "eng" and "deu", and
    // "eng++deu+" yields two empty names as well, which are skipped.
    while (start <= requested.size()) {
        size_t end = requested.find('+', start);
        if (end == std::string::npos) end = requested.size();
        std::string name = requested.substr(start, end - start);
        start = end + 1;
        if (name.empty()) continue;
        // A name that fails either check goes to missing each time it is asked for.
        if (!PlainModelName(name) || !ModelInstalled(folder, name)) {
            missing.push_back(name);
            continue;
        }
        if (std::find(kept.begin(), kept.end(), name) == kept.end()) kept.push_back(name);
    }
    // The "eng" fallback is returned without checking the folder for its model.
    if (kept.empty()) return "eng";
    std::string joined;
    for (const std::string& name : kept) {
        if (!joined.empty()) joined += '+';
        joined += name;
    }
    return joined;
}

}  // namespace engine
