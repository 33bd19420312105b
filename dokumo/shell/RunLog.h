// The run log: entries go through the heap-log library when it is present;
// without it nothing is written. Callable from any thread.
#pragma once

#include <QString>

namespace RunLog {

// Loads libVH_HeapLog.so (by name through the library search, then from
// `appDir`) and creates the log object. False when either is missing.
bool Open(const QString& appDir);
// Uses the library at `libraryPath` (tests, alternative builds).
bool OpenLibrary(const QString& libraryPath);
bool IsOpen();

// One entry; an empty text for a null one.
void WriteLog(const QString& text);
void WriteLog(const char16_t* text);

// The log file the library writes: "<dataDir>log/log.txt", or the folder
// named by DOKUMO_LOG_DIR.
QString LogFilePath(const QString& dataDir);
// Deletes `logFile` when its size in whole MiB exceeds 4 (5 MiB or more).
// A file that cannot be deleted stays. Call before Open.
void GuardLogSize(const QString& logFile);

// The start line (after an empty entry), the command-line line, the end line
// (before an empty entry).
void WriteStartLines(const QString& productTitle, const QString& shortVersion);
void WriteCommandLine(const QString& programPath, const QString& firstParameter);
void WriteEndLines(const QString& productTitle);

}  // namespace RunLog
