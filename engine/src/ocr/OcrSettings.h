// What the user chose for text recognition on a document: when it runs and
// with which language models.
#pragma once

#include <string>
#include <vector>

namespace engine {

enum class TOcrMode {
    kOff,   // pages are converted as they are
    kAuto,  // pages that look scanned are recognised
    kOn,    // every page is recognised; its own text is replaced
};

struct TOcrSettings {
    TOcrMode mode = TOcrMode::kAuto;
    std::string languages = "eng";  // model names joined by '+' ("eng+deu")
};

// Where the language models lie: TESSDATA_PREFIX when set, else the
// system's folder.
std::string LanguageDataFolder();

// The part of `requested` ("eng+deu") whose models are installed in
// `folder`, in the asked order without repeats; names that are not plain
// model names or have no model go to `missing`. "eng" when nothing is left.
std::string UsableLanguages(const std::string& requested, const std::string& folder,
                            std::vector<std::string>& missing);

}  // namespace engine
