/*
 * Keeps a page's notes no longer than kMaxPageNotes and free of duplicates. MuPDF errors wait
 * under a prefix until our code explains or replaces them.
 */
#include "pdf/PageNotes.h"

#include <algorithm>

namespace engine {
namespace {

constexpr const char* kRaisedPrefix = "mupdf: ";

void Append(std::vector<std::string>& notes, std::string note) {
    if (notes.size() >= kMaxPageNotes) return;
    if (std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(std::move(note));
}

}  // namespace

void AddPageNote(std::vector<std::string>& notes, const char* what, const char* reason) {
    std::string because = reason && *reason ? reason : "unknown error";
    // E.g. "mupdf: cannot find startxref" is removed when "image not drawn: cannot find startxref"
    // arrives.
    auto raised = std::find(notes.begin(), notes.end(), kRaisedPrefix + because);
    if (raised != notes.end()) notes.erase(raised);
    Append(notes, std::string(what) + ": " + because);
}

void ExplainRaisedSince(std::vector<std::string>& notes, size_t from, const char* what) {
    const std::string prefix = kRaisedPrefix;
    for (size_t i = from; i < notes.size(); ++i)
        if (notes[i].rfind(prefix, 0) == 0) notes[i] = what + (": " + notes[i].substr(prefix.size()));
}

void AddRaisedError(std::vector<std::string>& notes, const char* message) {
    Append(notes, kRaisedPrefix + std::string(message && *message ? message : "unknown error"));
}

}  // namespace engine
