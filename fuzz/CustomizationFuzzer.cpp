// Customization.xml through the utilities library: load, then read every
// key the program asks for in a few languages, with a short buffer too.
#include <cstddef>
#include <cstdint>

#include "FuzzTemp.h"
#include "platform/VHUtilities.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::WriteScratch("Customization.xml", data, size);
    const std::u16string wide(path.begin(), path.end());
    if (!LoadCustomizeXMLFileW(wide.c_str())) return 0;
    static const char16_t* const kKeys[] = {u"EnableUpdate", u"HomePage", u"ProductPage", u"SupportPage",
                                            u"ContactPage", u"HelpOnlinePage", u"VHSuite", u"WriteAReview",
                                            u"SocialConnection", u"C3"};
    static const char16_t* const kLanguages[] = {u"ENG", u"DEU", u"JPN", u"eng"};
    for (const char16_t* language : kLanguages) {
        for (const char16_t* key : kKeys) {
            char16_t text[1024];
            char16_t type[128];
            ReadCustomizeInfoW(key, language, text, 1024, type, 128);
            char16_t shortText[4];
            ReadCustomizeInfoW(key, language, shortText, 4, nullptr, 0);
        }
    }
    return 0;
}
