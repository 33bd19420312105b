// [Content_Types].xml: the content type of every part and of the media
// extensions in use.
#pragma once

#include "frame/package/FileCreator.h"

namespace nsDOCX {

class CContent_typesFileCreator : public CFileCreator {
public:
    void BuildContent(TiXmlDocument& doc) override;

private:
    static void AddOverride(TinyXMLNodeW& types, const std::string& partName, const char* contentType);
    static void AddDefault(TinyXMLNodeW& types, const char* extension, const char* contentType);
    static void AddImageDefaults(TinyXMLNodeW& types);
};

}  // namespace nsDOCX
