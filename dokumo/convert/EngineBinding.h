// Dokumo's binding of the conversion engine (libvhBusDocs.so in the
// program folder, loaded without any registry).
#pragma once

#include <QString>

#include <memory>

#include "engine/EngineInterfaces.h"

// The folder the engine and its "plugins/" folder are loaded from, with a
// trailing "/". Default: the folder of the running executable.
QString EngineFolder();
void SetEngineFolder(const QString& folder);

// Pages are recognised in parallel by worker processes, one thread each:
// the recogniser's own threads would only contend for the same cores (on
// two cores a scanned page took ten times as long). Its thread library
// reads the limit once, when it is loaded, and Qt loads it before main, so
// the program starts itself again with OMP_THREAD_LIMIT=1 in its
// environment. Call first thing in main; returns when the limit is already
// set (by the user, or in a worker) or the restart fails.
void RestartWithRecogniserThreadLimit(char** argv);

// Loads "<folder>libvhBusDocs.so" (once per process; it stays loaded) and
// creates the engine's enumeration controller. Null on any failure, with the
// run-log lines "LoadLibrary vhBusDocs.dll Faild." and/or
// "GetProcAddress DllGetClassObject Faild.". The handle releases the object.
std::shared_ptr<IEnumCtrl> CreateEngine(const QString& folder);

// Makes every new job (TPDFProj) create its Engine with CreateEngine over
// EngineFolder().
void InstallEngineFactory();

// Prints the engine's layout of pages first..last of `pdf` after each of
// its stages to standard output. False with `error` set when the engine or
// the file cannot be opened.
bool DumpEngineLayout(const QString& folder, const QString& pdf, const QString& password, int first, int last,
                      QString& error);

// Why the last CreateEngine failed (for messages outside the run log);
// empty after a success.
QString LastEngineError();
