/*
 * Writes formatted lines to a heap-log library loaded once from the folder found for LogLine's own
 * address. Without that library or its CreateHeapLog entry, LogLine does nothing.
 */
#include "com/Log.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "com/Text.h"
#include "platform/HeapLog.h"
#include "platform/ProgramFolder.h"

namespace engine {
namespace {

IHeapLog* OpenHeapLog() {
    std::string folder = platform::FolderOfSymbol(reinterpret_cast<const void*>(&LogLine));
    if (folder.empty()) return nullptr;
    void* lib = dlopen((folder + "libVH_HeapLog.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    auto create = reinterpret_cast<CreateHeapLogFn>(dlsym(lib, "CreateHeapLog"));
    return create ? create() : nullptr;
}

}  // namespace

void LogLine(const char* fmt, ...) {
    static std::once_flag once;
    static IHeapLog* log = nullptr;
    // The first call from any thread loads the library; later calls reuse the result, even a null
    // one.
    std::call_once(once, [] { log = OpenHeapLog(); });
    if (!log) return;
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    // Messages longer than 1023 bytes are cut off.
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    std::u16string line = u"vhBusDocs: " + ToUtf16(buf);
    log->Write(line.c_str());
}

}  // namespace engine
