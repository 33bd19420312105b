// Questions about a PDF file asked before or beside its conversion. Each
// opens the file with a context of its own, so they may run while the same
// file is being converted.
#pragma once

#include <string>
#include <vector>

#include "engine/EngineInterfaces.h"
#include "layout/PageExtract.h"
#include "pdf/PdfSource.h"

namespace engine {

// Passwords of one file. Every copy wipes its text when it goes.
struct TPasswords {
    std::string owner, user;

    TPasswords() = default;
    TPasswords(std::string ownerPassword, std::string userPassword)
        : owner(std::move(ownerPassword)), user(std::move(userPassword)) {}
    TPasswords(const TPasswords&) = default;
    TPasswords& operator=(const TPasswords&) = default;
    ~TPasswords();
    bool Empty() const { return owner.empty() && user.empty(); }
};
// Overwrites the text in place before it is released.
void WipeText(std::string& text);

// Passwords a file was unlocked with (code 103), kept only until the file
// is opened for conversion or asked whether it is scanned. Thread-safe.
void RememberPasswords(const std::string& path, const TPasswords& passwords);
void ForgetPasswords(const std::string& path);
// The remembered passwords of `path`, removed from the table.
TPasswords TakePasswords(const std::string& path);

// True when the file cannot be opened without a user password.
bool NeedsOpenPassword(const std::string& path);

// One page of a scan: hardly any visible text, mostly covered by images.
bool PageLooksScanned(const TPageInkSummary& summary);

// Most sampled pages carry no visible text and are mostly covered by images.
// False when the file cannot be opened.
bool LooksScanned(const std::string& path, const TPasswords& passwords);

// Document information of an open source.
void ReadDocInfo(const TPdfSource& source, TPdfDocInfo& info);
// The document's outline, depth first (bounded in entries and depth).
void ReadOutline(const TPdfSource& source, std::vector<TOutlineEntry>& out);
// The entries of `outline` onto the raw page of page `pageNumber` (1-based),
// those that point to it marked.
void AddOutlineTitles(const std::vector<TOutlineEntry>& outline, int pageNumber, TRawPage& raw);

// Renders page pageIndex (0-based) as a JPEG file at `dpi`. `path` must not
// exist yet (it is created exclusively). False with the reason on failure.
bool RenderPagePicture(const TPdfSource& source, int pageIndex, float dpi, const std::string& path,
                       std::string& error);

}  // namespace engine
