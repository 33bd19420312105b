#include "Module.h"

#include <dlfcn.h>

#include <map>

#include "platform/ProgramFolder.h"

namespace nsDOCX {
namespace {

std::map<void*, int>& Counts() {
    static std::map<void*, int> counts;
    return counts;
}

void* Load(const std::string& fileName, int flags) {
    if (fileName.find('/') != std::string::npos) return dlopen(fileName.c_str(), flags);
    // The application's folder comes first, as in the platform's default
    // search order; then the system's search (which also finds a library
    // already loaded under that name); last the program folder above the
    // plug-in folder this code was loaded from.
    if (void* h = dlopen((platform::ExecutableFolder() + fileName).c_str(), flags)) return h;
    if (void* h = dlopen(fileName.c_str(), flags)) return h;
    std::string own = platform::FolderOfSymbol(reinterpret_cast<const void*>(&Counts));
    if (own.empty()) return nullptr;
    if (void* h = dlopen((own + "../" + fileName).c_str(), flags)) return h;
    return dlopen((own + fileName).c_str(), flags);
}

}  // namespace

TModule::TModule(const std::string& libraryFileName, bool keepLoaded) {
    std::string fileName = platform::LibraryFileName(libraryFileName);
    if (fileName.empty()) return;
    int flags = RTLD_NOW | RTLD_LOCAL | (keepLoaded ? RTLD_NODELETE : 0);
    void* handle = Load(fileName, flags);
    if (!handle) return;
    auto& counts = Counts();
    auto it = counts.find(handle);
    if (it != counts.end()) {
        // One system reference per handle: the count lives in the map.
        dlclose(handle);
        ++it->second;
    } else {
        counts.emplace(handle, 1);
    }
    m_handle = handle;
}

TModule::~TModule() {
    if (!m_handle) return;
    auto& counts = Counts();
    auto it = counts.find(m_handle);
    if (it == counts.end()) return;
    if (--it->second == 0) {
        counts.erase(it);
        dlclose(m_handle);
    }
}

void* TModule::Symbol(const char* name) const {
    return m_handle ? dlsym(m_handle, name) : nullptr;
}

int TModule::CountOf(void* handle) {
    auto& counts = Counts();
    auto it = counts.find(handle);
    return it == counts.end() ? 0 : it->second;
}

}  // namespace nsDOCX
