// The crash-dump library (libvhBusDocImp.so).
//
// DumpInit installs a handler for fatal signals (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT) and for std::terminate. On a crash the handler writes the
// stack trace of the failing thread as text to the dump file, calls the
// notify callback (when set) and then lets the signal end the process.
// Call both from the main thread during start-up.
#pragma once

#include <cstdint>

extern "C" {

// Called from inside the crash handler: keep to async-signal-safe work
// (fork/exec). The result is ignored.
using DumpNotifyFn = int32_t (*)();

// `dumpPath`: UTF-16 path of the dump file; its folder is created when the
// hook is installed. `flags` is reserved (0). Non-zero on success.
int32_t DumpInit(const char16_t* dumpPath, int32_t flags);
void DumpSetNotify(DumpNotifyFn notify);

}

using DumpInitFn = int32_t (*)(const char16_t*, int32_t);
using DumpSetNotifyFn = void (*)(DumpNotifyFn);
