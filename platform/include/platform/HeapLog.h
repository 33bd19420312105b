// The heap-log library (libVH_HeapLog.so): one call appends one entry.
//
// CreateHeapLog() returns a process-wide sink, or null when no log folder
// can be used. Entries are UTF-16 lines; the library writes them as UTF-8,
// one time-stamped line each, to "log/log.txt" in the program folder, or to
// $XDG_CONFIG_HOME/dokumo/log/log.txt when the program folder is read-only.
// Write is thread-safe.
#pragma once

class IHeapLog {
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;
    // Appends one entry; true when it was written.
    virtual bool Write(const char16_t* line) = 0;

protected:
    ~IHeapLog() = default;
};

extern "C" IHeapLog* CreateHeapLog();
using CreateHeapLogFn = IHeapLog* (*)();
