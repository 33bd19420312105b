// The library's entry: DllGetClassObject hands out the class factory of the
// engine object (class CLSID_EnumCtrl).
#include "EnumCtrl.h"
#include "com/RefCounted.h"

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
