// Probing a PDF for the file list without freezing the window: the driver
// opens the file on a worker thread while the window's events keep
// flowing. The window must not call the driver until the answer is back.
//
// UI thread only (the worker is internal).
#pragma once

#include <QString>

class TConvert;

struct TFileProbeAnswer {
    bool Readable = false;     // a PDF the engine opened, or one that needs a password
    bool UserPass = false;     // needs a password to open
    bool PasswdRight = false;  // the given password opened it
    int TotalPage = -1;        // -1 while locked
    bool Scanned = false;      // the engine counts its pages as scanned
};

// Probes `path` with `userPassword` (may be empty); asks whether it is
// scanned when it opened. A null driver answers "not readable".
TFileProbeAnswer ProbeFileInBackground(TConvert* driver, const QString& path,
                                       const QString& userPassword = QString());
