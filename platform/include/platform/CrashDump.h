// The crash-dump library (libvhBusDocImp.so).
//
// DumpInit installs a handler for fatal signals (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT) on every thread and for std::terminate (an exception
// nobody catches, on any thread). On a crash the handler writes the stack
// trace of the failing thread as text to the dump file, appends the same
// text as one entry to the run log (when DumpSetLogFile named one), calls
// the notify callback (when set) and then lets the signal end the process.
// A second thread crashing meanwhile waits for the first to finish.
// Call these from the main thread during start-up.
#pragma once

#include <cstdint>

extern "C" {

// Called from inside the crash handler: keep to async-signal-safe work
// (no allocation, no locks; fork/exec or posix_spawn prepared in advance).
// The result is ignored.
using DumpNotifyFn = int32_t (*)();

// `dumpPath`: UTF-16 path of the dump file; its folder is created when the
// hook is installed. `flags` is reserved (0). Non-zero on success.
int32_t DumpInit(const char16_t* dumpPath, int32_t flags);
void DumpSetNotify(DumpNotifyFn notify);
// `logPath`: UTF-16 path of the run log the crash is also reported to, or
// null for none. Non-zero when the path was taken.
int32_t DumpSetLogFile(const char16_t* logPath);

}

using DumpInitFn = int32_t (*)(const char16_t*, int32_t);
using DumpSetNotifyFn = void (*)(DumpNotifyFn);
using DumpSetLogFileFn = int32_t (*)(const char16_t*);
