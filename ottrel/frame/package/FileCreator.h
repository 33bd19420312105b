// CFileCreator: base of every package part writer. Create builds the part's
// XML tree with BuildContent and saves it with Save.
#pragma once

#include <string>

#include "frame/xml/TinyXml.h"

namespace nsDOCX {

class CFileCreator {
public:
    virtual ~CFileCreator() = default;

    // Builds the part into a fresh document and saves it at `path`; false
    // when the file cannot be written.
    virtual bool Create(const std::string& path);
    virtual void BuildContent(TiXmlDocument& doc) = 0;
    // Prints `doc` to `path` (doubled separators collapsed), then empties
    // the document so the writer can be used again. False when the file
    // cannot be opened or written.
    virtual bool Save(TiXmlDocument* doc, const std::string& path);
};

// "/" kept, every "//" collapsed to one "/".
std::string NormalisePartPath(std::string path);

}  // namespace nsDOCX
