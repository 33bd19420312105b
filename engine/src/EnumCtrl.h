// IEnumCtrl: the engine object Dokumo creates through DllGetClassObject.
#pragma once

#include <mutex>
#include <vector>

#include "adapters/AdapterList.h"
#include "com/RefCounted.h"

namespace engine {

// Keeps the adapter list behind m_mutex: LoadAdapters replaces the list whole, and lookup,
// enumeration and creation read it under the same lock, so each call sees either the old list or
// the new one. The destructor is private, so the object ends only through Release.
class TEnumCtrl final : public IEnumCtrl, public TRefCounted {
public:
    HRESULT QueryInterface(const TGuid& iid, void** out) override;
    ENGINE_REFCOUNTED_METHODS

    HRESULT LoadAdapters(const char16_t* folder, int32_t* count) override;
    HRESULT GetEnumerator(IEnumAdapterKeys** out) override;
    HRESULT GetAdapterInfo(int32_t key, TFileObjectInfo* info) override;
    HRESULT CreateDocObject(int32_t key, IDocObject** out) override;
    HRESULT CreateOperation(IDocObject* input, IDocObject* output, IOperationCtrl** out) override;

private:
    ~TEnumCtrl() override = default;
    const TAdapterEntry* Find(int32_t key) const;

    std::mutex m_mutex;
    std::vector<TAdapterEntry> m_adapters;
};

}  // namespace engine
