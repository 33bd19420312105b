/*
 * Writes one package part. Create builds a fresh XML tree through the subclass's BuildContent.
 * Save prints that tree, empties it and writes the text in binary mode to the normalised path.
 */
#include "FileCreator.h"

#include <cstdio>

namespace nsDOCX {

std::string NormalisePartPath(std::string path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        // Each run of slashes keeps only its first one, so "/tmp//w///word/" becomes
        // "/tmp/w/word/".
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out += c;
    }
    return out;
}

bool CFileCreator::Create(const std::string& path) {
    TiXmlDocument doc;
    BuildContent(doc);
    return Save(&doc, path);
}

bool CFileCreator::Save(TiXmlDocument* doc, const std::string& path) {
    if (!doc) return false;
    std::string text = PrintDocument(*doc);
    // The tree is emptied even when the file then fails to open.
    doc->Clear();
    FILE* f = std::fopen(NormalisePartPath(path).c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // A failed close can lose buffered bytes, so it also makes the result false.
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

}  // namespace nsDOCX
