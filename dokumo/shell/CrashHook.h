// The crash hook: on a fatal signal or an unhandled exception on any thread
// the dump library writes "Log/error.dmp" in the data folder, reports the
// stack to the run log, and the program starts the error notice ("Error" in
// the program folder, when it exists) detached, passing it the
// configuration file; then the process ends.
#pragma once

#include <QString>

namespace CrashHook {

// Loads libvhBusDocImp.so from `appDir`. Without the library or its
// "DumpInit" export no hook is installed (false); without "DumpSetNotify"
// the dump is written but no notice started. The run log gets the crash
// only while it is open (RunLog::Open before Install).
bool Install(const QString& appDir, const QString& dataDir, const QString& configFile);

// The dump file of a data folder.
QString DumpFilePath(const QString& dataDir);

// Developer switch: with DOKUMO_CRASH_TEST set, crashes the program on
// purpose so that the crash path can be seen working. "signal": a
// segmentation fault on the calling thread; "exception": an exception
// nobody catches, on the calling thread; "thread-exception": the same on a
// new thread. Any other value (or none) does nothing. The window calls it
// once at start, after Install.
void CrashIfRequested();

}  // namespace CrashHook
