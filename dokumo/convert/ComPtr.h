// An owning reference to an engine object: Release on reset, AddRef on copy.
#pragma once

#include <utility>

template <class T>
class TComRef {
public:
    TComRef() = default;
    // Takes over a reference the caller owns (an object handed out by the engine).
    static TComRef Adopt(T* object) {
        TComRef ref;
        ref.m_object = object;
        return ref;
    }
    // Adds a reference of its own.
    static TComRef Share(T* object) {
        if (object) object->AddRef();
        return Adopt(object);
    }
    TComRef(const TComRef& other) : m_object(other.m_object) {
        if (m_object) m_object->AddRef();
    }
    TComRef(TComRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    TComRef& operator=(TComRef other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~TComRef() { Reset(); }

    void Reset() {
        if (T* object = std::exchange(m_object, nullptr)) object->Release();
    }
    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    // For out parameters: releases the current object first.
    T** Put() {
        Reset();
        return &m_object;
    }

private:
    T* m_object = nullptr;
};
