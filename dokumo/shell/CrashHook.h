// The crash hook: on a fatal signal or an unhandled exception the dump
// library writes "Log/error.dmp" in the data folder and the program starts
// the error notice ("Error" in the program folder, when it exists), passing
// it the configuration file.
#pragma once

#include <QString>

namespace CrashHook {

// Loads libvhBusDocImp.so from `appDir`. Without the library or its
// "DumpInit" export no hook is installed (false); without "DumpSetNotify"
// the dump is written but no notice started.
bool Install(const QString& appDir, const QString& dataDir, const QString& configFile);

// The dump file of a data folder.
QString DumpFilePath(const QString& dataDir);

}  // namespace CrashHook
