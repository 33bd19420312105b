/*
 * These helpers run outside tools through the shell and read their text output, and they load the
 * plug-in as a shared library. Run collects stdout and stderr together, and Quote turns any string
 * into one shell word. ConvertToPdf, PdfPageSizes and PythonDocxError each build a command from
 * these two and turn its output into a result. PluginLoader keeps the library open for its
 * lifetime and hands out adapters through the library's Production export.
 */
#include "support/Readers.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace ottrel_test {

CommandResult Run(const std::string& command) {
    CommandResult r;
    // Appending 2>&1 merges stderr into the captured output. If popen fails, the result keeps
    // status -1 and empty output.
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    int status = pclose(p);
    // A command ended by a signal also reports -1, the same as one that could not run.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string Quote(const std::string& s) {
    std::string out = "'";
    // Each single quote closes the quoted word, adds an escaped quote and reopens it. For example,
    // it's becomes 'it'\''s'.
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

PluginLoader::PluginLoader() {
    const std::string path = std::string(DOKUMO_DIST) + "/plugins/libOttrel.so";
    // RTLD_NOW makes unresolved symbols fail here rather than at first call, and RTLD_LOCAL keeps
    // the library's symbols out of the global namespace.
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        ADD_FAILURE() << "cannot load " << path << ": " << dlerror();
        return;
    }
    m_production = reinterpret_cast<ProductionFn>(dlsym(m_handle, "Production"));
    // A missing export leaves Loaded() false, but the handle stays open until the destructor.
    if (!m_production) ADD_FAILURE() << "no Production export in " << path;
}

PluginLoader::~PluginLoader() {
    if (m_handle) dlclose(m_handle);
}

CFileItr* PluginLoader::NewAdapter(uint32_t* version) const {
    void* adapter = nullptr;
    // Production signals failure with a nonzero return; that case, and a loader without the
    // export, give nullptr.
    if (!m_production || m_production(&adapter, version) != 0) return nullptr;
    return static_cast<CFileItr*>(adapter);
}

fs::path ConvertToPdf(const fs::path& docx, const fs::path& outDir) {
    fs::create_directories(outDir);
    // LibreOffice gets its own profile folder inside outDir, so the conversion does not use the
    // user's profile.
    const fs::path profile = outDir / "lo-profile";
    CommandResult r = Run("soffice -env:UserInstallation=file://" + profile.string() +
                          " --headless --convert-to pdf --outdir " + Quote(outDir.string()) + " " +
                          Quote(docx.string()));
    // LibreOffice names its output after the input with a .pdf extension. A nonzero status or a
    // missing file both count as failure.
    fs::path pdf = outDir / docx.filename().replace_extension(".pdf");
    if (r.status != 0 || !fs::exists(pdf)) {
        ADD_FAILURE() << "LibreOffice failed on " << docx << ":\n" << r.output;
        return {};
    }
    return pdf;
}

std::vector<PdfPageSize> PdfPageSizes(const fs::path& pdf) {
    std::vector<PdfPageSize> sizes;
    // The page range 1–100000 makes pdfinfo print a size line for every page, not only the first.
    CommandResult r = Run("pdfinfo -f 1 -l 100000 " + Quote(pdf.string()));
    // For example, "Page    2 size: 595.276 x 841.89 pts (A4)" gives {595.276, 841.89}.
    static const std::regex line(R"(Page\s+\d+ size:\s+([0-9.]+) x ([0-9.]+) pts)");
    std::istringstream in(r.output);
    std::string text;
    std::smatch m;
    while (std::getline(in, text))
        if (std::regex_search(text, m, line)) sizes.push_back({std::stod(m[1]), std::stod(m[2])});
    return sizes;
}

std::string PythonDocxError(const fs::path& docx) {
    CommandResult r = Run("/usr/bin/python3 -c \"import docx,sys; docx.Document(sys.argv[1])\" " + Quote(docx.string()));
    return r.status == 0 ? std::string() : r.output;
}

}  // namespace ottrel_test
