// word/footnotes.xml and word/endnotes.xml: empty note lists. The package
// declares both parts and relates the main document to them, so they must
// exist for readers that resolve every relationship.
#pragma once

#include "frame/package/FileCreator.h"

namespace nsDOCX {

class CFootnotesFileCreator : public CFileCreator {
public:
    void BuildContent(TiXmlDocument& doc) override;
};

class CEndnotesFileCreator : public CFileCreator {
public:
    void BuildContent(TiXmlDocument& doc) override;
};

}  // namespace nsDOCX
