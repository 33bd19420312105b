// TModule: a loaded shared library, counted per handle across the process
// so the library is freed when its last TModule goes.
#pragma once

#include <string>

namespace nsDOCX {

class TModule {
public:
    // Loads `libraryFileName` (a Windows name "X.dll" is mapped to
    // "libX.so"): first from the program's own folder, then through the
    // system's library search. A library that cannot be loaded leaves the
    // module empty. `keepLoaded` keeps the code mapped after the last
    // TModule goes, for libraries whose process-wide objects must survive.
    explicit TModule(const std::string& libraryFileName, bool keepLoaded = false);
    virtual ~TModule();

    TModule(const TModule&) = delete;
    TModule& operator=(const TModule&) = delete;

    bool Loaded() const { return m_handle != nullptr; }
    // Address of an exported symbol, or null.
    void* Symbol(const char* name) const;

    // How many TModule objects hold `handle` now (0 when none).
    static int CountOf(void* handle);
    void* Handle() const { return m_handle; }

private:
    void* m_handle = nullptr;
};

}  // namespace nsDOCX
