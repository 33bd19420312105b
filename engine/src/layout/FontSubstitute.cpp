/*
 * Asks fontconfig whether a family can be drawn and picks a standard fallback family when it
 * cannot. IsFamilyInstalled first looks for an exact family listing, then for a metric-compatible
 * alias. It caches each answer under a lowercased key for the rest of the process.
 * SubstituteFamily relies on that check, and returns a name only for text in the accepted ranges.
 */
#include "FontSubstitute.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace engine {
namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Standard faces and the metric-compatible families that stand for them.
const std::map<std::string, const char*>& MetricAliases() {
    static const std::map<std::string, const char*> aliases = {
        {"arial", "Liberation Sans"},          {"helvetica", "Liberation Sans"},
        {"times new roman", "Liberation Serif"}, {"times", "Liberation Serif"},
        {"courier new", "Liberation Mono"},    {"courier", "Liberation Mono"},
        {"calibri", "Carlito"},                {"cambria", "Caladea"},
    };
    return aliases;
}

// Each fontconfig object made here is destroyed before returning; the font set is freed only when
// the listing returned one.
bool ListsFamily(const std::string& family) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, fields);
    bool found = fonts && fonts->nfont > 0;
    if (fonts) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(fields);
    FcPatternDestroy(pattern);
    return found;
}

// Empty text passes, because all_of holds on an empty range; surrogate halves fail the test, since
// they lie above 0x2070.
bool IsDrawnByStandardFonts(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x0530 || (c >= 0x2000 && c < 0x2070); });
}

}  // namespace

bool IsFamilyInstalled(const std::string& family) {
    if (family.empty()) return false;
    // The lock is held across the fontconfig queries, so concurrent first lookups run one at a
    // time and each key is listed once.
    static std::mutex lock;
    static std::map<std::string, bool> known;
    const std::string key = Lower(family);
    std::lock_guard<std::mutex> guard(lock);
    if (auto it = known.find(key); it != known.end()) return it->second;
    bool installed = ListsFamily(family);
    // The alias is looked up by the lowercased key, so "Calibri" counts as installed when
    // "Carlito" is listed.
    if (!installed) {
        auto alias = MetricAliases().find(key);
        installed = alias != MetricAliases().end() && ListsFamily(alias->second);
    }
    known[key] = installed;
    return installed;
}

std::string SubstituteFamily(const std::string& family, bool serif, bool monospaced, std::u16string_view text) {
    // An empty result tells the caller to keep the PDF's own family.
    if (!IsDrawnByStandardFonts(text) || IsFamilyInstalled(family)) return {};
    if (monospaced) return "Courier New";
    return serif ? "Times New Roman" : "Arial";
}

}  // namespace engine
