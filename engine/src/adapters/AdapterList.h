// The adapters the engine offers: the built-in ones and the producer
// plug-ins found in a folder. Keys are 1, 2, ... in list order.
#pragma once

#include <string>
#include <vector>

#include "engine/EngineInterfaces.h"
#include "pagemodel/ProducerPlugin.h"

namespace engine {

enum class TAdapterKind { kPdfInput, kTxtOutput, kImageOutput, kHtmlOutput, kEpubOutput, kExcelOutput, kPptxOutput,
                          kPlugin };

struct TAdapterEntry {
    int32_t key = 0;
    TAdapterKind kind = TAdapterKind::kPlugin;
    TFileObjectInfo info;
    ProductionFn production = nullptr;  // kPlugin only
    std::string libraryPath;            // kPlugin only
};

// Built-in adapters first, then one entry per plug-in of `folder` (files
// "*.so", sorted by name) that exports Production and describes itself.
// Plug-ins that fail to load are logged and left out. Libraries stay loaded.
std::vector<TAdapterEntry> LoadAdapterList(const std::string& folder);

// Copies a producer's descriptor into an info record.
TFileObjectInfo InfoFromDescriptor(const TFormatDescriptor& d);

// A new producer adapter for the entry (null on failure).
CFileItr* CreateProducer(const TAdapterEntry& entry);

}  // namespace engine
