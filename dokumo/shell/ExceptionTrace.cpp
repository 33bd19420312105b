// Interposes the C++ runtime's throw: this definition in the program comes
// before the one of libstdc++, which it calls after recording the stack.
#include "shell/ExceptionTrace.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <typeinfo>

#include "shell/RunLog.h"

// From the C++ ABI; <cxxabi.h> would declare the throw differently.
extern "C" char* __cxa_demangle(const char* mangled, char* buffer, size_t* length, int* status);

namespace {

constexpr int kMaxFrames = 64;

std::atomic<bool> g_enabled{false};
thread_local bool t_tracing = false;

using ThrowFn = void (*)(void*, void*, void (*)(void*));

ThrowFn RealThrow() {
    static ThrowFn real = reinterpret_cast<ThrowFn>(dlsym(RTLD_NEXT, "__cxa_throw"));
    return real;
}

std::string TypeName(const std::type_info* type) {
    if (!type) return "unknown";
    int status = 0;
    char* demangled = __cxa_demangle(type->name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type->name();
    std::free(demangled);
    return name;
}

void TraceThrow(const std::type_info* type) {
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    char** symbols = backtrace_symbols(frames, count);
    std::string text = "Exception " + TypeName(type) + " raised; call stack:";
    // Frame 0 is this function, frame 1 the interposed throw.
    for (int i = 2; i < count; ++i) {
        text += "\n  ";
        text += symbols ? symbols[i] : "?";
    }
    std::free(symbols);
    RunLog::WriteLog(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace

namespace ExceptionTrace {

void SetEnabled(bool enabled) {
    RealThrow();  // resolve now, not during the first throw
    g_enabled.store(enabled);
}

bool IsEnabled() {
    return g_enabled.load();
}

}  // namespace ExceptionTrace

// Declared with `void*` for the type, as the C++ library's headers do.
extern "C" [[noreturn]] void __cxa_throw(void* thrown, void* type, void (*destroy)(void*)) {
    if (g_enabled.load(std::memory_order_relaxed) && !t_tracing) {
        // Exceptions inside the trace itself are not traced again.
        t_tracing = true;
        try {
            TraceThrow(static_cast<const std::type_info*>(type));
        } catch (...) {
        }
        t_tracing = false;
    }
    ThrowFn real = RealThrow();
    if (!real) std::abort();
    real(thrown, type, destroy);
    std::abort();  // the runtime's throw does not return
}
