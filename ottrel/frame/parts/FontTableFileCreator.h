// word/fontTable.xml: an empty font table; the document does not list its fonts.
#pragma once

#include "frame/package/FileCreator.h"

namespace nsDOCX {

class CFontTableFileCreator : public CFileCreator {
public:
    void BuildContent(TiXmlDocument& doc) override;
};

}  // namespace nsDOCX
