// Reference counting and interface lookup for the engine's objects.
#pragma once

#include <atomic>

#include "engine/EngineInterfaces.h"

namespace engine {

// Implements AddRef/Release over an atomic count; an object starts with one
// reference, owned by whoever created it.
class TRefCounted {
public:
    uint32_t AddRefImpl() { return ++m_refs; }
    uint32_t ReleaseImpl() {
        uint32_t left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

protected:
    TRefCounted() = default;
    virtual ~TRefCounted() = default;

private:
    std::atomic<uint32_t> m_refs{1};
};

#define ENGINE_REFCOUNTED_METHODS                                      \
    uint32_t AddRef() override { return AddRefImpl(); }                 \
    uint32_t Release() override { return ReleaseImpl(); }

// QueryInterface for an object implementing exactly one interface I.
template <class I>
HRESULT QueryOne(I* self, const TGuid& own, const TGuid& iid, void** out) {
    if (!out) return kE_POINTER;
    if (iid == own || iid == IID_IUnknown) {
        self->AddRef();
        *out = self;
        return kS_OK;
    }
    *out = nullptr;
    return kE_NOINTERFACE;
}

// Holds one reference to an interface pointer.
template <class I>
class TComPtr {
public:
    TComPtr() = default;
    // Takes over a reference the caller owns.
    static TComPtr Adopt(I* p) {
        TComPtr r;
        r.m_p = p;
        return r;
    }
    // Adds a reference of its own.
    static TComPtr Share(I* p) {
        if (p) p->AddRef();
        return Adopt(p);
    }
    TComPtr(const TComPtr& o) : m_p(o.m_p) {
        if (m_p) m_p->AddRef();
    }
    TComPtr(TComPtr&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    TComPtr& operator=(TComPtr o) noexcept {
        std::swap(m_p, o.m_p);
        return *this;
    }
    ~TComPtr() { reset(); }
    void reset() {
        if (m_p) m_p->Release();
        m_p = nullptr;
    }
    I* get() const { return m_p; }
    I* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // Hands the reference to the caller.
    I* detach() {
        I* p = m_p;
        m_p = nullptr;
        return p;
    }

private:
    I* m_p = nullptr;
};

}  // namespace engine
