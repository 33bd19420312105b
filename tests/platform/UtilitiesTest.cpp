// The utilities library: UTF-16 helpers, customization store, URL opener,
// agent values.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/CustomizationText.h"
#include "platform/UrlPolicy.h"
#include "platform/Utf16.h"
#include "platform/VHUtilities.h"

namespace fs = std::filesystem;

namespace {

// mkdtemp gives each test its own folder; the destructor removes the whole tree and ignores
// errors. File writes in binary so invalid UTF-8 bytes reach the disk unchanged.
class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/dokumo-platform-XXXXXX";
        m_path = mkdtemp(pattern);
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    std::string File(const std::string& name, const std::string& content) const {
        std::string path = m_path + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

std::string ReadFile(const std::string& path) {
    // A file that does not exist yet reads as an empty string, which the polling loop in the URL
    // test relies on.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reads `key` for `language`; "<missing>" when absent.
std::u16string Read(const char16_t* key, const char16_t* language, int size = 1024) {
    // The buffers are always 1024 and 128 units, but `size` lets a caller claim a smaller text
    // buffer to test truncation.
    char16_t text[1024];
    char16_t type[128];
    // A failed read becomes "<missing>" so it differs from a value that is present but empty.
    if (!ReadCustomizeInfoW(key, language, text, size, type, 128)) return u"<missing>";
    return text;
}

// The sample holds a duplicate key, a value with no text, a lower-case language code and a
// non-ASCII character.
const char* kCustomization = R"(<?xml version="1.0" encoding="UTF-8"?>
<Customization>
  <Language code="ENG">
    <Value key="EnableUpdate" type="switch">1</Value>
    <Value key="HomePage" type="url">https://example.org/é</Value>
    <Value key="HomePage" type="url">https://second.example/</Value>
    <Value key="Empty"/>
  </Language>
  <Language code="chs">
    <Value key="HomePage">https://example.cn/</Value>
  </Language>
</Customization>
)";

}  // namespace

TEST(Utf16, RoundTripsAndReplacesInvalidUnits) {
    struct Row {
        std::u16string utf16;
        std::string utf8;
    } rows[] = {
        {u"", ""},
        {u"abc", "abc"},
        {u"é€", "\xC3\xA9\xE2\x82\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
    };
    // The rows cover characters of one, two, three and four UTF-8 bytes, the last a surrogate pair
    // in UTF-16.
    for (const Row& row : rows) {
        EXPECT_EQ(platform::ToUtf8(row.utf16), row.utf8);
        EXPECT_EQ(platform::ToUtf16(row.utf8), row.utf16);
    }
    EXPECT_EQ(platform::ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");  // lone surrogate
    EXPECT_EQ(platform::ToUtf16("a\xFF" "b"), u"a\uFFFDb");                           // invalid byte
    // The first two bytes of a three-byte character each become one U+FFFD.
    EXPECT_EQ(platform::ToUtf16("\xE2\x82"), u"\uFFFD\uFFFD");                        // cut sequence
    EXPECT_EQ(platform::ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");                        // overlong
}

TEST(Utf16, CopyTerminatedTruncates) {
    char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
    // With room for 4 units, three characters plus the terminator fit: "abc".
    platform::CopyTerminated(u"abcdef", buffer, 4);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    // Size 0 writes nothing, so the previous "abc" survives.
    platform::CopyTerminated(u"abcdef", buffer, 0);  // nothing written
    EXPECT_EQ(std::u16string(buffer), u"abc");
}

TEST(UrlPolicy, OnlyWebAndMailAddresses) {
    struct Row {
        const char* url;
        bool openable;
        const char* reason;
    } rows[] = {
        {"https://example.org/", true, "https"},
        {"HTTP://example.org", true, "scheme without case"},
        {"mailto:support@example.org", true, "mail"},
        {"file:///etc/passwd", false, "local file"},
        {"javascript:alert(1)", false, "script"},
        {"/usr/bin/xterm", false, "program path"},
        {"--help", false, "option"},
        {"https://", false, "no address after the scheme"},
        {"https://a\nb", false, "control character"},
        {"", false, "empty"},
    };
    // Only web and mail schemes pass; paths, options, empty addresses and control characters are
    // refused.
    for (const Row& row : rows) EXPECT_EQ(platform::IsOpenableUrl(row.url), row.openable) << row.reason;
}

TEST(Customization, ReadsPerLanguageValues) {
    TempFolder dir;
    std::string path = dir.File("Customization.xml", kCustomization);
    std::u16string wide = platform::ToUtf16(path);
    // A nonzero result means the file loaded.
    ASSERT_NE(LoadCustomizeXMLFileW(wide.c_str()), 0);

    EXPECT_EQ(Read(u"EnableUpdate", u"ENG"), u"1");
    EXPECT_EQ(Read(u"enableupdate", u"eng"), u"1");  // keys and codes without letter case
    EXPECT_EQ(Read(u"HomePage", u"ENG"), u"https://example.org/é");  // first of duplicates
    EXPECT_EQ(Read(u"HomePage", u"CHS"), u"https://example.cn/");
    EXPECT_EQ(Read(u"Empty", u"ENG"), u"");
    EXPECT_EQ(Read(u"EnableUpdate", u"CHS"), u"<missing>");
    // A claimed size of 6 holds five characters plus the terminator, so the URL is cut to "https".
    EXPECT_EQ(Read(u"HomePage", u"ENG", 6), u"https");  // truncated to the buffer

    char16_t text[16];
    char16_t type[8];
    // The type buffer receives the Value's type attribute.
    ASSERT_NE(ReadCustomizeInfoW(u"EnableUpdate", u"ENG", text, 16, type, 8), 0);
    EXPECT_EQ(std::u16string(type), u"switch");
    // A null type buffer of size 0 is accepted and the read still succeeds, while a null key makes
    // it fail.
    EXPECT_NE(ReadCustomizeInfoW(u"EnableUpdate", u"ENG", text, 16, nullptr, 0), 0);
    EXPECT_EQ(ReadCustomizeInfoW(nullptr, u"ENG", text, 16, nullptr, 0), 0);
}

TEST(Customization, InvalidUtf8ReadsAsReplacementCharacters) {
    TempFolder dir;
    // A Latin-1 byte and a lead byte without its continuation: each stands for
    // one U+FFFD, and neither swallows the markup after it.
    const std::string path = dir.File("latin1.xml",
                                      "<Customization><Language code='ENG'>"
                                      "<Value key='HomePage'>caf\xE9</Value>"
                                      "<Value key='C3'>a\xF1</Value>"
                                      "<Value key='VHSuite'>b</Value></Language></Customization>");
    ASSERT_NE(LoadCustomizeXMLFileW(platform::ToUtf16(path).c_str()), 0);
    EXPECT_EQ(Read(u"HomePage", u"ENG"), u"caf\uFFFD");
    EXPECT_EQ(Read(u"C3", u"ENG"), u"a\uFFFD");
    // The value after the bad bytes reads normally, so the markup that follows them was still
    // parsed.
    EXPECT_EQ(Read(u"VHSuite", u"ENG"), u"b");
}

TEST(Customization, BadFilesLoadNothing) {
    TempFolder dir;
    struct Row {
        const char* name;
        const char* content;
    } rows[] = {
        {"notxml.xml", "\x01\x02 not xml"},
        {"wrongroot.xml", "<Other><Language code='ENG'><Value key='HomePage'>x</Value></Language></Other>"},
        {"cut.xml", "<Customization><Language code='ENG'>"},
        // Ends inside a four-byte character: the parser once read past the text.
        {"cutchar.xml", "<Customization><Language code='ENG'><Value key='HomePage'>x\xF1"},
        {"deep.xml", nullptr},
    };
    // 200000 open elements build the deep document for the row whose content is null.
    std::string deep = "<Customization>";
    for (int i = 0; i < 200000; ++i) deep += "<a>";
    for (const Row& row : rows) {
        // A good file is loaded before each bad one, so the check below shows that the failed load
        // cleared the earlier values.
        std::string good = dir.File("good.xml", kCustomization);
        ASSERT_NE(LoadCustomizeXMLFileW(platform::ToUtf16(good).c_str()), 0);
        std::string bad = dir.File(row.name, row.content ? row.content : deep);
        EXPECT_EQ(LoadCustomizeXMLFileW(platform::ToUtf16(bad).c_str()), 0) << row.name;
        // A failed load leaves nothing from an earlier one.
        EXPECT_EQ(Read(u"HomePage", u"ENG"), u"<missing>") << row.name;
    }
    // A missing file and a null path both fail to load.
    EXPECT_EQ(LoadCustomizeXMLFileW(u"/no/such/file.xml"), 0);
    EXPECT_EQ(LoadCustomizeXMLFileW(nullptr), 0);
}

// Files that end inside a UTF-8 character (fuzz/regressions/customization,
// found by fuzzing). The XML parser steps over a character by its lead byte
// alone, so it once stepped over the terminator of such a text and read on in
// whatever lay behind it. Here the rest of a document lies behind the end, in
// the same buffer: read, it would complete the file.
TEST(Customization, TextEndingInsideACharacterIsReadNoFurther) {
    const std::string folder = DOKUMO_SOURCE_DIR "/fuzz/regressions/customization/";
    const std::string rest = "y</Value></Language></Customization>";
    for (const char* name :
         {"cut-in-2-byte-character.xml", "cut-in-3-byte-character.xml", "cut-in-4-byte-character.xml"}) {
        const std::string cut = ReadFile(folder + name);
        ASSERT_FALSE(cut.empty()) << name;
        // Where the parser resumed: the last lead byte plus the length it announces.
        size_t lead = cut.size() - 1;
        while (lead > 0 && (static_cast<unsigned char>(cut[lead]) & 0xC0) == 0x80) --lead;
        const unsigned char first = static_cast<unsigned char>(cut[lead]);
        // The lead byte announces the length: a file ending E2 82 has its lead at size-2, length
        // 3, so resume is size+1 and lies past the end.
        const size_t resume = lead + (first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2);
        ASSERT_GT(resume, cut.size()) << name;
        // NUL padding fills the gap, so `rest` starts exactly where a parser trusting the lead
        // byte would continue.
        std::string bytes = cut + std::string(resume - cut.size(), '\0') + rest;
        // Same buffer, shorter text: the rest stays behind the terminator.
        bytes.resize(cut.size());
        ASSERT_GE(bytes.capacity(), resume + rest.size()) << name;
        platform::TCustomStore store;
        EXPECT_FALSE(platform::ParseCustomizationText(bytes, store)) << name;
        // Parsing must fail and leave the store empty rather than be completed by the bytes behind
        // the end.
        EXPECT_TRUE(store.empty()) << name;
    }
}

TEST(OpenUrl, HandsOnlyWebAddressesToTheDesktop) {
    TempFolder dir;
    const std::string record = dir.Path() + "/opened";
    // The fake xdg-open placed first on PATH appends each argument it receives as one line of the
    // record.
    const std::string script = dir.File("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + record + "'\n");
    chmod(script.c_str(), 0755);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir.Path() + ":" + oldPath).c_str(), 1);

    VHOpenURLW(u"file:///etc/passwd", 0);
    // Spaces, a semicolon and $( ) would split the address or run a command if a shell saw them.
    VHOpenURLW(u"https://example.org/a b;$(id)", 0);
    // Polls up to 200 times 25 ms, five seconds in all, because the script may run after
    // VHOpenURLW has returned.
    for (int i = 0; i < 200 && ReadFile(record).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    setenv("PATH", oldPath.c_str(), 1);
    // The address arrives as one argument, untouched by any shell.
    EXPECT_EQ(ReadFile(record), "https://example.org/a b;$(id)\n");
}

TEST(DecryptString, PlainValuesAndSchemes) {
    struct Row {
        const char* stored;
        const char* plain;
        const char* reason;
    } rows[] = {
        {"https://support.example/", "https://support.example/", "plain value"},
        {"{plain}  text ", "  text ", "explicit plain scheme; the caller trims"},
        {"{future}abc", "", "a scheme this build cannot decode"},
        {"{unclosed", "{unclosed", "not a scheme prefix"},
        {"", "", "empty"},
    };
    for (const Row& row : rows) {
        // Prefilling with "junk" shows that every case overwrites the buffer, the empty ones
        // included.
        char out[64] = "junk";
        DecryptString(out, sizeof out, row.stored);
        EXPECT_STREQ(out, row.plain) << row.reason;
    }
    char small[4];
    DecryptString(small, sizeof small, "abcdef");
    // A 4-byte buffer keeps three characters and the terminator.
    EXPECT_STREQ(small, "abc");
    DecryptString(small, sizeof small, nullptr);
    // A null stored value yields an empty string.
    EXPECT_STREQ(small, "");
}
