// Where the program folder is and where its writable files live.
#pragma once

#include <string>

namespace platform {

// Folder holding the running executable, with a trailing "/".
std::string ExecutableFolder();

// Folder holding the shared object that contains `symbol`, with a trailing
// "/"; empty when it cannot be found.
std::string FolderOfSymbol(const void* symbol);

// A file of this name in the program folder marks a system-wide install
// (the Debian package ships it): its writable files never go there.
inline constexpr const char* kSystemInstallMarker = ".system-install";

// Whether `programFolder` holds the system-install marker.
bool IsSystemInstall(const std::string& programFolder);

// The folder for the program's writable files (Config.ini, log/, Log/,
// FormatDates.xml): `programFolder` while it is writable and not a
// system-wide install, otherwise $XDG_CONFIG_HOME/dokumo/ (default
// ~/.config/dokumo/), created on demand. Always ends in "/".
std::string WritableDataFolder(const std::string& programFolder);

// Maps a Windows library name to its name here: "X.dll" -> "libX.so";
// other names pass unchanged.
std::string LibraryFileName(const std::string& windowsName);

}  // namespace platform
