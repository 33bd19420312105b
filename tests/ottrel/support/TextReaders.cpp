/*
 * This file reads the words of a PDF and the hyperlink targets of a DOCX through outside tools.
 * Each reader writes a temporary file next to its input: pdftotext's bbox HTML, or a small
 * python-docx script. It runs the tool through Run, removes the temporary file, and parses the
 * text into plain values. A failing tool gives an empty result; DocxHyperlinkTargets can also
 * return the tool's output as the error.
 */
#include "support/TextReaders.h"

#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

#include "support/Readers.h"

namespace fs = std::filesystem;

namespace ottrel_test {
namespace {

// "&amp;" is replaced last, so "&amp;lt;" becomes "&lt;" and is not decoded a second time into
// "<".
std::string Unescape(std::string s) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities) {
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1))
            s.replace(at, std::strlen(from), to);
    }
    return s;
}

}  // namespace

std::vector<PdfWord> PdfWords(const fs::path& pdf) {
    std::vector<PdfWord> words;
    // pdftotext writes the bbox HTML next to the PDF. It is removed after parsing, but left in
    // place when pdftotext fails.
    const fs::path html = pdf.string() + ".bbox.html";
    CommandResult r = Run("pdftotext -bbox " + Quote(pdf.string()) + " " + Quote(html.string()));
    if (r.status != 0) return words;
    std::ifstream in(html);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    // One pattern matches both page starts and words, so the matches come in document order and
    // each word takes the number of the last page seen. The counter starts at 0, so the first page
    // is 1.
    static const std::regex token(
        R"re(<page\b|<word xMin="([0-9.\-]+)" yMin="([0-9.\-]+)" xMax="([0-9.\-]+)" yMax="([0-9.\-]+)">([^<]*)</word>)re");
    int page = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), token); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (m.str(0) == "<page") {
            ++page;
            continue;
        }
        words.push_back(PdfWord{page, Unescape(m.str(5)), std::stod(m.str(1)), std::stod(m.str(2)),
                                std::stod(m.str(3)), std::stod(m.str(4))});
    }
    fs::remove(html);
    return words;
}

std::vector<std::string> DocxHyperlinkTargets(const fs::path& docx, std::string* error) {
    const std::string script =
        "import sys, docx\n"
        "d = docx.Document(sys.argv[1])\n"
        "rels = [r for r in d.part.rels.values() if r.reltype.endswith('/hyperlink')]\n"
        "for r in sorted(rels, key=lambda r: int(r.rId[3:])):\n"
        "    print(r.target_ref)\n";
    const fs::path scriptPath = docx.string() + ".links.py";
    // The script goes into a file next to the DOCX and is removed right after the run, before the
    // output is read.
    std::ofstream(scriptPath) << script;
    CommandResult r = Run("/usr/bin/python3 " + Quote(scriptPath.string()) + " " + Quote(docx.string()));
    fs::remove(scriptPath);
    std::vector<std::string> targets;
    if (r.status != 0) {
        if (error) *error = r.output;
        return targets;
    }
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) targets.push_back(line);
    return targets;
}

}  // namespace ottrel_test
