/*
 * Builds the adapter list the engine offers. The list is a fixed PDF input entry, then six
 * built-in producers that describe themselves through GetInfo, then plug-in libraries from a
 * folder in sorted name order. Keys are given last, from the final positions in the list.
 * InfoFromDescriptor copies a producer's fixed-size UTF-16 fields into an info record.
 * CreateProducer later makes a new producer for an entry; for a plug-in it calls that library's
 * Production again.
 */
#include "adapters/AdapterList.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "adapters/EpubProducer.h"
#include "adapters/ExcelProducer.h"
#include "adapters/HtmlProducer.h"
#include "adapters/ImageProducer.h"
#include "adapters/PptxProducer.h"
#include "adapters/TxtProducer.h"
#include "com/Log.h"

namespace engine {
namespace {

// Stops at a NUL or after room characters, whichever comes first, so a field without a terminator
// stays bounded. Example: room 127 and "docx" followed by a NUL give 4 characters.
std::u16string FixedText(const char16_t* text, size_t room) {
    size_t n = 0;
    while (n < room && text[n]) ++n;
    return std::u16string(text, n);
}

bool LoadPlugin(const std::string& path, TAdapterEntry& entry) {
    // RTLD_NOW resolves every symbol at load time, so a library with a missing symbol fails here.
    // RTLD_LOCAL keeps its symbols from resolving those of later libraries.
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        LogLine("plug-in \"%s\" not loaded: %s", path.c_str(), dlerror());
        return false;
    }
    auto production = reinterpret_cast<ProductionFn>(dlsym(lib, "Production"));
    if (!production) {
        LogLine("plug-in \"%s\" has no Production", path.c_str());
        return false;
    }
    void* adapter = nullptr;
    uint32_t version = 0;
    // A non-zero return or a null adapter rejects the plug-in; the version is used only in the log
    // line.
    if (production(&adapter, &version) != 0 || !adapter) {
        LogLine("plug-in \"%s\": Production failed", path.c_str());
        return false;
    }
    auto* itr = static_cast<CFileItr*>(adapter);
    TFormatDescriptor d;
    // Zeroed first, so fields that GetInfo leaves unset read as empty texts and zero masks.
    std::memset(&d, 0, sizeof d);
    itr->GetInfo(&d);
    // This adapter serves only to describe the plug-in; CreateProducer calls Production anew for
    // each document.
    itr->Release();
    entry.kind = TAdapterKind::kPlugin;
    entry.info = InfoFromDescriptor(d);
    entry.production = production;
    entry.libraryPath = path;
    // The entry is filled before this check, but on false the caller does not add it.
    if (entry.info.extension.empty()) {
        LogLine("plug-in \"%s\" names no extension", path.c_str());
        return false;
    }
    LogLine("plug-in \"%s\" version %08x", path.c_str(), version);
    return true;
}

}  // namespace

TFileObjectInfo InfoFromDescriptor(const TFormatDescriptor& d) {
    TFileObjectInfo info;
    info.description = FixedText(d.description, 255);
    info.extension = FixedText(d.extension, 127);
    info.version = FixedText(d.formatName, 256);
    info.modeMask = d.modeMask;
    info.kind = d.kind;
    return info;
}

std::vector<TAdapterEntry> LoadAdapterList(const std::string& folder) {
    std::vector<TAdapterEntry> list;
    TAdapterEntry pdf;
    pdf.kind = TAdapterKind::kPdfInput;
    // The fixed PDF entry reads only (modeMask bit 0) and always gets key 1.
    pdf.info = {u"pdf documents iterator", u".pdf", u"1.7", 1, 1};
    list.push_back(pdf);

    // The order is fixed, so the built-in producers always get keys 2 to 7.
    for (TAdapterKind kind : {TAdapterKind::kTxtOutput, TAdapterKind::kImageOutput, TAdapterKind::kHtmlOutput,
                              TAdapterKind::kEpubOutput, TAdapterKind::kExcelOutput, TAdapterKind::kPptxOutput}) {
        TAdapterEntry builtIn;
        builtIn.kind = kind;
        CFileItr* producer = CreateProducer(builtIn);
        TFormatDescriptor d;
        producer->GetInfo(&d);
        producer->Release();
        builtIn.info = InfoFromDescriptor(d);
        list.push_back(builtIn);
    }

    std::vector<std::string> files;
    std::error_code ec;
    // The error_code overloads mean a missing or unreadable folder yields no plug-ins instead of
    // throwing.
    for (const auto& item : std::filesystem::directory_iterator(folder, ec)) {
        const std::filesystem::path& p = item.path();
        if (p.extension() == ".so" && item.is_regular_file(ec)) files.push_back(p.string());
    }
    // Sorting by path makes plug-in keys independent of the order the directory lists its files.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        TAdapterEntry entry;
        if (LoadPlugin(file, entry)) list.push_back(entry);
    }
    // Example: 7 fixed entries plus a.so and c.so loaded, with b.so failing, give keys 1 to 9,
    // with a.so at 8 and c.so at 9; a failed plug-in moves the keys of those after it.
    for (size_t i = 0; i < list.size(); ++i) list[i].key = static_cast<int32_t>(i + 1);
    return list;
}

CFileItr* CreateProducer(const TAdapterEntry& entry) {
    switch (entry.kind) {
        case TAdapterKind::kTxtOutput:
            return CreateTxtProducer();
        case TAdapterKind::kImageOutput:
            return CreateImageProducer();
        case TAdapterKind::kHtmlOutput:
            return CreateHtmlProducer();
        case TAdapterKind::kEpubOutput:
            return CreateEpubProducer();
        case TAdapterKind::kExcelOutput:
            return CreateExcelProducer();
        case TAdapterKind::kPptxOutput:
            return CreatePptxProducer();
        case TAdapterKind::kPlugin: {
            void* adapter = nullptr;
            // Production is called without a version pointer here; an entry without a Production
            // function yields null.
            if (!entry.production || entry.production(&adapter, nullptr) != 0) return nullptr;
            return static_cast<CFileItr*>(adapter);
        }
        case TAdapterKind::kPdfInput:
            // The PDF input is read by a PDF document object and has no producer.
            return nullptr;
    }
    return nullptr;
}

}  // namespace engine
