// Real readers for end-to-end tests: the plug-in loaded as the engine loads
// it, LibreOffice, poppler's tools, python-docx and unzip.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "pagemodel/ProducerPlugin.h"

namespace ottrel_test {

struct CommandResult {
    int status = -1;  // exit status; -1 when it could not run
    std::string output;  // stdout and stderr
};

// Runs a shell command; arguments must be quoted by the caller (Quote).
CommandResult Run(const std::string& command);
std::string Quote(const std::string& s);

// plugins/libOttrel.so of the build's program folder, loaded with dlopen;
// Production creates adapters. Fails the test when it cannot load.
class PluginLoader {
public:
    PluginLoader();
    ~PluginLoader();
    bool Loaded() const { return m_production != nullptr; }
    // A new adapter (nullptr on failure), and the interface version.
    CFileItr* NewAdapter(uint32_t* version = nullptr) const;

private:
    void* m_handle = nullptr;
    ProductionFn m_production = nullptr;
};

// LibreOffice converts `docx` to PDF in `outDir` (own profile folder);
// returns the PDF path, empty on failure.
std::filesystem::path ConvertToPdf(const std::filesystem::path& docx, const std::filesystem::path& outDir);

struct PdfPageSize {
    double width = 0, height = 0;  // points
};
// Page sizes by pdfinfo, in page order.
std::vector<PdfPageSize> PdfPageSizes(const std::filesystem::path& pdf);

// python-docx opens the file; returns its error text, empty when it opened.
std::string PythonDocxError(const std::filesystem::path& docx);

}  // namespace ottrel_test
