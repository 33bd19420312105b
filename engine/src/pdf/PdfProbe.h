// Questions about a PDF file asked before or beside its conversion. Each
// opens the file with a context of its own, so they may run while the same
// file is being converted.
#pragma once

#include <string>

#include "engine/EngineInterfaces.h"
#include "pdf/PdfSource.h"

namespace engine {

// Passwords per file path, as given by the last code 103 for that path.
// Thread-safe.
struct TPasswords {
    std::string owner, user;
};
void RememberPasswords(const std::string& path, const TPasswords& passwords);
TPasswords PasswordsFor(const std::string& path);

// True when the file cannot be opened without a user password.
bool NeedsOpenPassword(const std::string& path);

// Most sampled pages carry no visible text and are mostly covered by images.
// False when the file cannot be opened.
bool LooksScanned(const std::string& path, const TPasswords& passwords);

// Document information of an open source.
void ReadDocInfo(const TPdfSource& source, TPdfDocInfo& info);

// Renders page pageIndex (0-based) as a JPEG file at `dpi`. `path` must not
// exist yet (it is created exclusively). False with the reason on failure.
bool RenderPagePicture(const TPdfSource& source, int pageIndex, float dpi, const std::string& path,
                       std::string& error);

}  // namespace engine
