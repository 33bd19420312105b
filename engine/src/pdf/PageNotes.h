// Notes on one page: what was lost while reading it and why, one line each
// ("image not drawn: cannot find startxref"). A page with notes was
// converted, but not completely.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace engine {

// Further notes on a page are dropped: one broken object repeated on every
// line of a page would otherwise fill the log.
constexpr size_t kMaxPageNotes = 12;

// A failure caught by our own code, with what it cost. Takes the place of the
// same reason noted by AddRaisedError, so one failure gives one note.
void AddPageNote(std::vector<std::string>& notes, const char* what, const char* reason);

// An error MuPDF raised while reading the page, whoever caught it.
void AddRaisedError(std::vector<std::string>& notes, const char* message);

// Errors MuPDF raised and caught itself while our code drew one object:
// those noted since notes[from] are put down to that object ("what: reason").
void ExplainRaisedSince(std::vector<std::string>& notes, size_t from, const char* what);

}  // namespace engine
