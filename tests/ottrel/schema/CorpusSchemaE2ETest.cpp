// The corpus converted by the real engine and plug-in (dokumo-convert, one
// run with two workers): every WordprocessingML part of every result
// follows the schema's rules for element order and attribute types.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "support/Readers.h"
#include "support/WmlRules.h"

namespace fs = std::filesystem;
using namespace ottrel_test;

namespace {

// Corpus files meant to convert: not the broken inputs, not the ones locked
// by an open password.
std::vector<std::string> ConvertibleCorpusFiles() {
    // The manifest is tab-separated, with one header line. Rows with fewer than 7 fields are
    // ignored, field 0 is the file name, field 1 is its category, and field 6 is a free note.
    std::vector<std::string> names;
    std::ifstream manifest(std::string(DOKUMO_CORPUS) + "/MANIFEST.tsv");
    std::string line;
    std::getline(manifest, line);  // header
    while (std::getline(manifest, line)) {
        std::vector<std::string> f;
        std::istringstream in(line);
        for (std::string field; std::getline(in, field, '\t');) f.push_back(field);
        // Rows whose category is "bad-input" are not meant to convert, so they are left out.
        if (f.size() < 7 || f[1] == "bad-input") continue;
        const size_t password = f[6].find("user password: ");
        // 15 is the length of "user password: ". A row is skipped when anything other than ';'
        // follows that text, and also when the note ends right there.
        if (password != std::string::npos && f[6].compare(password + 15, 1, ";") != 0) continue;
        names.push_back(f[0]);
    }
    return names;
}

// The parts of the package written as WordprocessingML.
const char* const kWmlParts[] = {"word/document.xml", "word/styles.xml",    "word/settings.xml",
                                 "word/webSettings.xml", "word/fontTable.xml", "word/footnotes.xml",
                                 "word/endnotes.xml"};

constexpr const char* kWmlNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

TEST(CorpusSchema, EveryPartFollowsTheSchemaRules) {
    std::string error;
    const WmlRules rules = WmlRules::Load(std::string(DOKUMO_TEST_DATA) + "/schema/wml-rules.txt", &error);
    ASSERT_FALSE(rules.Empty()) << error;

    const std::vector<std::string> names = ConvertibleCorpusFiles();
    ASSERT_GT(names.size(), 50u) << "manifest unreadable or corpus shrunk";

    // The process id in the folder name keeps concurrent runs of this test apart, and remove_all
    // clears what an earlier run with the same id left.
    const fs::path dir = fs::temp_directory_path() / ("ottrel_corpus_schema_" + std::to_string(getpid()));
    fs::remove_all(dir);
    // The log folder must exist before the run, because DOKUMO_LOG_DIR points the converter at it.
    fs::create_directories(dir / "home" / "log");
    // The converter runs as a separate process, so its leak-check suppressions are given through
    // LSAN_OPTIONS pointing at this file.
    std::ofstream(dir / "lsan.supp") << "leak:libfontconfig.so\n";
    const std::string home = (dir / "home").string();
    // HOME and the XDG folders point into the temporary folder, so the converter reads and writes
    // no settings outside it. Every path is quoted for the shell.
    std::string command = "HOME=" + Quote(home) + " XDG_DATA_HOME=" + Quote(home + "/data") +
                          " XDG_CONFIG_HOME=" + Quote(home + "/config") + " DOKUMO_LOG_DIR=" + Quote(home + "/log") +
                          " LSAN_OPTIONS=suppressions=" + Quote((dir / "lsan.supp").string()) + " " +
                          Quote(std::string(DOKUMO_DIST) + "/dokumo-convert") + " --quiet --jobs 2 --out " +
                          Quote((dir / "out").string());
    // All files go on one command line, so a single converter run with two workers handles the
    // whole corpus.
    for (const std::string& name : names) command += " " + Quote(std::string(DOKUMO_CORPUS) + "/" + name);
    const CommandResult run = ottrel_test::Run(command);
    ASSERT_EQ(run.status, 0) << run.output;

    size_t parts = 0;
    std::vector<std::string> violations;
    for (const std::string& name : names) {
        // The converter is expected to name each result after the input's stem. For example,
        // "x/report.doc" becomes out/report.docx.
        const fs::path docx = dir / "out" / (fs::path(name).stem().string() + ".docx");
        ASSERT_TRUE(fs::is_regular_file(docx)) << docx;
        for (const char* part : kWmlParts) {
            // unzip -p writes the part to stdout; a nonzero status means the part is not in the
            // package.
            const CommandResult xml = ottrel_test::Run("unzip -p " + Quote(docx.string()) + " " + part);
            const std::string label = docx.filename().string() + ":" + part;
            ASSERT_EQ(xml.status, 0) << label << " missing";
            TiXmlDocument doc;
            doc.Parse(xml.output.c_str(), nullptr, TIXML_ENCODING_UTF8);
            ASSERT_FALSE(doc.Error()) << label << ": " << doc.ErrorDesc();
            const TiXmlElement* root = doc.RootElement();
            ASSERT_NE(root, nullptr) << label;
            // The rules match elements by their literal prefixed names, so those names mean
            // WordprocessingML only when the root binds w: to its namespace.
            const char* ns = root->Attribute("xmlns:w");
            EXPECT_TRUE(ns && std::string(ns) == kWmlNamespace) << label << ": prefix w: not bound to WML";
            for (std::string& v : rules.Check(*root, label)) violations.push_back(std::move(v));
            ++parts;
        }
    }
    // This catches any part that was silently left out of the count.
    EXPECT_EQ(parts, names.size() * std::size(kWmlParts));

    // One line per kind of fault (indices and file names left out), with
    // its count and first occurrence.
    std::map<std::string, std::pair<size_t, std::string>> kinds;
    // This turns a violation into its kind. The text up to the first ':' (the .docx name) is
    // dropped, "[n]" indices are removed, and quoted attribute values become "=...". For example,
    // "a.docx:word/styles.xml: /w:styles/w:style[4]: attribute w:val=\"Q\" is not a valid T"
    // becomes "word/styles.xml: /w:styles/w:style: attribute w:val=... is not a valid T".
    const std::regex index(R"(\[\d+\])"), value(R"(=\"[^"]*\")");
    for (const std::string& v : violations) {
        std::string kind = std::regex_replace(v.substr(v.find(':') + 1), index, "");
        kind = std::regex_replace(kind, value, "=...");
        auto& entry = kinds[kind];
        // The count is bumped on every occurrence, but the full text is stored only for the first,
        // which is shown as the example.
        if (entry.first++ == 0) entry.second = v;
    }
    std::string shown;
    for (const auto& [kind, entry] : kinds) shown += std::to_string(entry.first) + " x " + entry.second + "\n";
    EXPECT_TRUE(violations.empty()) << violations.size() << " violations of " << kinds.size() << " kinds:\n"
                                    << shown;
    // On failure the folder is kept, so the converted files and logs can be inspected.
    if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
