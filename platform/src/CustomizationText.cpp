#include "platform/CustomizationText.h"

#include <cctype>

#include <tinyxml.h>

#include "platform/Utf16.h"

namespace platform {

namespace {

// The XML parser recurses once per nesting level; a file nested deeper than
// any customization needs is refused before it can exhaust the stack.
constexpr int kMaxDepth = 64;

bool NestsTooDeeply(const std::string& text) {
    int depth = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '<') {
            const char next = text[i + 1];
            if (next == '/') --depth;
            else if (next != '?' && next != '!' && ++depth > kMaxDepth) return true;
        } else if (text[i] == '/' && text[i + 1] == '>') {
            --depth;
        }
    }
    return false;
}

}  // namespace

std::string AsciiUpper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool ParseCustomizationText(const std::string& bytes, TCustomStore& store) {
    // The XML parser steps over a UTF-8 character by its lead byte alone: a
    // lead byte without its continuation bytes at the end of the text made it
    // read past the text. Invalid bytes become U+FFFD first.
    const std::string text = ToUtf8(ToUtf16(bytes));
    if (NestsTooDeeply(text)) return false;
    TiXmlDocument doc;
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (doc.Error()) return false;
    const TiXmlElement* root = doc.RootElement();
    if (!root || AsciiUpper(root->ValueStr()) != "CUSTOMIZATION") return false;
    TCustomStore read;
    for (const TiXmlElement* lang = root->FirstChildElement("Language"); lang;
         lang = lang->NextSiblingElement("Language")) {
        const char* code = lang->Attribute("code");
        if (!code || !*code) continue;
        for (const TiXmlElement* value = lang->FirstChildElement("Value"); value;
             value = value->NextSiblingElement("Value")) {
            const char* key = value->Attribute("key");
            if (!key || !*key) continue;
            const char* type = value->Attribute("type");
            const char* content = value->GetText();
            // The first entry of a key wins, as in the INI files.
            read.emplace(std::make_pair(AsciiUpper(code), AsciiUpper(key)),
                         TCustomValue{content ? content : "", type ? type : ""});
        }
    }
    store = std::move(read);
    return true;
}

}  // namespace platform
