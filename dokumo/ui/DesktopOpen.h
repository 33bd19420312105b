// Opening documents and folders with the desktop's default program
// (QDesktopServices, i.e. xdg-open); never through a shell.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Opens the file or folder at `path`; false when it does not exist or the
// desktop refused.
bool OpenWithDesktop(const QString& path);
// Opens a folder; a missing one is replaced by the Documents folder.
bool OpenFolderWithDesktop(const QString& folder);

// Opens a page of the customization (a web address) through the utilities
// library's URL opener; blank values are ignored.
void OpenCustomizationPage(const QString& url);

// Receives every URL instead of the desktop (tests); empty restores.
using TDesktopOpenHook = std::function<bool(const QUrl&)>;
void SetDesktopOpenHook(TDesktopOpenHook hook);
