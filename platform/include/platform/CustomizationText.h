// Customization.xml's text read into (language code, key) -> value, for the
// utilities library's store.
#pragma once

#include <map>
#include <string>
#include <utility>

namespace platform {

struct TCustomValue {
    std::string text;
    std::string type;
};

// (language code, key), both upper-cased -> value.
using TCustomStore = std::map<std::pair<std::string, std::string>, TCustomValue>;

// ASCII letters upper-cased, other bytes kept.
std::string AsciiUpper(std::string s);

// The first `bytes.size()` bytes of `bytes` read as a customization file
// (root "Customization", "Language" elements with a "code", "Value"
// elements with a "key" and an optional "type"); the first entry of a key
// wins. False, with `store` untouched, when they are not one.
bool ParseCustomizationText(const std::string& bytes, TCustomStore& store);

}  // namespace platform
