// The library's entries: DllGetClassObject hands out the class factory of the
// engine object (class CLSID_EnumCtrl); DumpLayout prints the layout stages
// of pages for debugging and bug reports.
#include <cstdio>
#include <string>

#include "EnumCtrl.h"
#include "com/RefCounted.h"
#include "layout/StageDump.h"

namespace engine {
namespace {

class TEnumCtrlFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(const TGuid& iid, void** out) override {
        if (!out) return kE_POINTER;
        if (iid == IID_IClassFactory || iid == IID_IUnknown) {
            *out = this;
            return kS_OK;
        }
        *out = nullptr;
        return kE_NOINTERFACE;
    }
    // One static factory for the process: counting is not needed.
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }

    HRESULT CreateInstance(IUnknownBase* outer, const TGuid& iid, void** out) override {
        if (!out) return kE_POINTER;
        *out = nullptr;
        if (outer) return kCLASS_E_NOAGGREGATION;
        auto* engine = new TEnumCtrl;
        HRESULT hr = engine->QueryInterface(iid, out);
        engine->Release();
        return hr;
    }
    HRESULT LockServer(int32_t) override { return kS_OK; }
};

TEnumCtrlFactory g_factory;

}  // namespace
}  // namespace engine

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(const TGuid* clsid, const TGuid* iid,
                                                                            void** out) {
    if (!clsid || !iid || !out) return kE_POINTER;
    *out = nullptr;
    if (!(*clsid == CLSID_EnumCtrl)) return kCLASS_E_CLASSNOTAVAILABLE;
    return engine::g_factory.QueryInterface(*iid, out);
}

// Writes the layout of pages first..last of the PDF at `path` (UTF-8) after
// each stage to `out`. Returns 0, or 1 with the reason in `error` (a buffer
// of `errorSize` bytes) when the file does not open.
extern "C" __attribute__((visibility("default"))) int DumpLayout(const char* path, const char* password, int first,
                                                                 int last, FILE* out, char* error, size_t errorSize) {
    if (!path || !out) return 1;
    std::string text, why;
    if (!engine::DumpDocumentLayout(path, password ? password : "", first, last, text, why)) {
        if (error && errorSize) std::snprintf(error, errorSize, "%s", why.c_str());
        return 1;
    }
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
    return 0;
}
