// The plug-in's one export: the engine calls it to get a document adapter.
#include <new>

#include "DocumentAdapter.h"

extern "C" __attribute__((visibility("default"))) int32_t Production(void** adapter, uint32_t* version) {
    if (version) *version = kProducerInterfaceVersion;
    auto* created = new (std::nothrow) nsDOCX::CDocxDocumentAdapter;
    if (adapter) *adapter = static_cast<CFileItr*>(created);
    if (!created) return -1;
    if (!adapter) {  // nowhere to hand it over
        created->Release();
        return -1;
    }
    return 0;
}
