/*
 * Implements the engine's root object around a list of adapters. LoadAdapters builds the list and
 * replaces the stored one whole. GetEnumerator copies the keys into a TKeyEnumerator of its own,
 * so a later reload leaves an existing enumerator unchanged. GetAdapterInfo and CreateDocObject
 * look a key up under m_mutex. CreateOperation accepts only a PDF document as input and a producer
 * document as output.
 */
#include "EnumCtrl.h"

#include "adapters/PdfDocObject.h"
#include "adapters/ProducerDocObject.h"
#include "com/Log.h"
#include "com/Text.h"
#include "operation/Operation.h"

namespace engine {
namespace {

// Walks a private copy of the keys with a cursor that Next and Skip never move past the end.
class TKeyEnumerator final : public IEnumAdapterKeys, public TRefCounted {
public:
    explicit TKeyEnumerator(std::vector<int32_t> keys, size_t position = 0)
        : m_keys(std::move(keys)), m_position(position) {}

    HRESULT QueryInterface(const TGuid& iid, void** out) override {
        return QueryOne<IEnumAdapterKeys>(this, IID_IEnumAdapterKeys, iid, out);
    }
    ENGINE_REFCOUNTED_METHODS

    HRESULT Next(uint32_t count, int32_t* keys, uint32_t* fetched) override {
        // A null buffer is accepted only when nothing is asked for.
        if (!keys && count > 0) return kE_POINTER;
        uint32_t n = 0;
        while (n < count && m_position < m_keys.size()) keys[n++] = m_keys[m_position++];
        if (fetched) *fetched = n;
        // Example: with 5 keys and the cursor at 3, Next(4) writes 2 keys, sets fetched to 2 and
        // returns kS_FALSE.
        return n == count ? kS_OK : kS_FALSE;
    }
    HRESULT Skip(uint32_t count) override {
        // left cannot wrap around, because m_position never exceeds the size. Example: with 5 keys
        // and the cursor at 4, Skip(3) stops at 5 and returns kS_FALSE.
        size_t left = m_keys.size() - m_position;
        m_position += std::min<size_t>(count, left);
        return count <= left ? kS_OK : kS_FALSE;
    }
    HRESULT Reset() override {
        m_position = 0;
        return kS_OK;
    }
    HRESULT Clone(IEnumAdapterKeys** out) override {
        if (!out) return kE_POINTER;
        *out = new TKeyEnumerator(m_keys, m_position);
        return kS_OK;
    }

private:
    ~TKeyEnumerator() override = default;
    std::vector<int32_t> m_keys;
    size_t m_position;
};

}  // namespace

HRESULT TEnumCtrl::QueryInterface(const TGuid& iid, void** out) {
    return QueryOne<IEnumCtrl>(this, IID_IEnumCtrl, iid, out);
}

HRESULT TEnumCtrl::LoadAdapters(const char16_t* folder, int32_t* count) {
    if (!folder || !count) return kE_POINTER;
    // The folder is scanned and its plug-ins are loaded outside the lock; only the swap of the
    // list holds m_mutex.
    std::vector<TAdapterEntry> list = LoadAdapterList(ToUtf8(folder));
    std::lock_guard lock(m_mutex);
    m_adapters = std::move(list);
    *count = static_cast<int32_t>(m_adapters.size());
    return kS_OK;
}

HRESULT TEnumCtrl::GetEnumerator(IEnumAdapterKeys** out) {
    if (!out) return kE_POINTER;
    std::vector<int32_t> keys;
    {
        std::lock_guard lock(m_mutex);
        for (const TAdapterEntry& e : m_adapters) keys.push_back(e.key);
    }
    *out = new TKeyEnumerator(std::move(keys));
    return kS_OK;
}

// The caller must hold m_mutex: the returned pointer points into m_adapters, which LoadAdapters
// replaces.
const TAdapterEntry* TEnumCtrl::Find(int32_t key) const {
    for (const TAdapterEntry& e : m_adapters)
        if (e.key == key) return &e;
    return nullptr;
}

HRESULT TEnumCtrl::GetAdapterInfo(int32_t key, TFileObjectInfo* info) {
    if (!info) return kE_POINTER;
    std::lock_guard lock(m_mutex);
    const TAdapterEntry* e = Find(key);
    if (!e) return kE_INVALIDARG;
    *info = e->info;
    return kS_OK;
}

HRESULT TEnumCtrl::CreateDocObject(int32_t key, IDocObject** out) {
    if (!out) return kE_POINTER;
    *out = nullptr;
    std::lock_guard lock(m_mutex);
    const TAdapterEntry* e = Find(key);
    if (!e) return kE_INVALIDARG;
    // The PDF entry gets a PDF reader; every other kind gets a producer document made from its
    // entry.
    if (e->kind == TAdapterKind::kPdfInput)
        *out = new TPdfDocObject;
    else
        *out = new TProducerDocObject(*e);
    return kS_OK;
}

HRESULT TEnumCtrl::CreateOperation(IDocObject* input, IDocObject* output, IOperationCtrl** out) {
    if (!input || !output || !out) return kE_POINTER;
    *out = nullptr;
    // These casts succeed only for document objects of these two classes, so documents made
    // elsewhere, or passed in the wrong roles, are refused.
    auto* in = dynamic_cast<TPdfDocObject*>(input);
    auto* outDoc = dynamic_cast<TProducerDocObject*>(output);
    if (!in || !outDoc) {
        LogLine("CreateOperation: input must be a PDF document and output a producer document");
        return kE_INVALIDARG;
    }
    *out = new TOperation(in, outDoc);
    return kS_OK;
}

}  // namespace engine
