// docProps/core.xml: the core properties, empty but for the revision; no dates.
#pragma once

#include "frame/package/FileCreator.h"

namespace nsDOCX {

class CCoreFileCreator : public CFileCreator {
public:
    void BuildContent(TiXmlDocument& doc) override;
};

}  // namespace nsDOCX
