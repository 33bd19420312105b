// Checking and starting a downloaded setup program. Nothing downloaded runs
// before its SHA-256 matches the one the update server announced; it runs
// from a private folder, straight from the file (no shell).
#pragma once

#include <QString>
#include <QStringList>

// Lower-case hex SHA-256 of a file; empty when it cannot be read.
QString Sha256OfFile(const QString& path);
// True when `path` is a regular file whose SHA-256 equals `expectedHex`
// (letter case aside). An empty expectation never matches.
bool SetupFileMatches(const QString& path, const QString& expectedHex);

// A new folder only this user can enter (0700), with an unpredictable name
// below the temporary folder. Empty on failure.
QString MakePrivateDownloadFolder();
// The download's file name: the text of `exeUrl` behind its last "\", ":"
// or "/"; "setup" when that is empty or "." or "..".
QString SetupFileName(const QString& exeUrl);

// The setup's parameters: silent install into the program folder in the
// given language.
QStringList SetupArguments(const QString& programFolder, const QString& language);
// Makes the verified file executable (owner only) and starts it detached.
// False with a reason when the file does not match or cannot be started.
bool LaunchVerifiedSetup(const QString& path, const QString& expectedSha256, const QStringList& arguments,
                         QString& error);
