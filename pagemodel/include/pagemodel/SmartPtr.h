// TSmartPtr: a shared pointer whose reference counts live in a table chosen
// by a policy, not in the object. Holding only the raw pointer keeps the
// object layout free of counters, so engine and plug-in can share objects.
#pragma once

#include <cstddef>
#include <utility>

#include "pagemodel/ReferTable.h"

namespace nsVHPDF {

// Counts in the process-wide table of libReferTable.so.
struct TReferTableDynamic {
    static void AddRef(const void* p) { TReferTableStatic::AddRef(p); }
    static bool RelRef(const void* p) { return TReferTableStatic::RelRef(p); }
};

// Destroys an object through its virtual destructor.
template <class T>
struct TReleaseOperation {
    static void Release(T* p) { delete p; }
};

class TRefCount {
protected:
    TRefCount() = default;
};

template <class T, class Table = TReferTableDynamic, class Release = TReleaseOperation<T>>
class TSmartPtr : public TRefCount {
public:
    TSmartPtr() = default;
    TSmartPtr(std::nullptr_t) {}
    // Takes a reference on p (the first one when p is new).
    explicit TSmartPtr(T* p) : m_p(p) { Take(); }
    TSmartPtr(const TSmartPtr& o) : m_p(o.m_p) { Take(); }
    TSmartPtr(TSmartPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    // Conversion from a pointer to a derived class (single inheritance keeps
    // the address, so the table key is the same object).
    template <class U, class R>
    TSmartPtr(const TSmartPtr<U, Table, R>& o) : m_p(o.get()) { Take(); }
    ~TSmartPtr() { Drop(); }

    TSmartPtr& operator=(const TSmartPtr& o) {
        if (this != &o) {
            TSmartPtr copy(o);
            swap(copy);
        }
        return *this;
    }
    TSmartPtr& operator=(TSmartPtr&& o) noexcept {
        if (this != &o) {
            Drop();
            m_p = std::exchange(o.m_p, nullptr);
        }
        return *this;
    }
    void reset() { Drop(); }
    void reset(T* p) {
        TSmartPtr tmp(p);
        swap(tmp);
    }
    void swap(TSmartPtr& o) noexcept { std::swap(m_p, o.m_p); }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    bool operator==(const TSmartPtr& o) const { return m_p == o.m_p; }

private:
    void Take() {
        if (m_p) Table::AddRef(m_p);
    }
    void Drop() {
        if (!m_p) return;
        T* p = std::exchange(m_p, nullptr);
        if (!Table::RelRef(p)) Release::Release(p);
    }

    T* m_p = nullptr;
};

// A new reference of another static type to the same object; empty when the
// source is empty. The caller checks the type code first.
template <class U, class T, class Table, class R>
TSmartPtr<U, Table> StaticPtrCast(const TSmartPtr<T, Table, R>& p) {
    return TSmartPtr<U, Table>(static_cast<U*>(p.get()));
}

}  // namespace nsVHPDF
