// docProps/app.xml: the application properties, all fixed.
#pragma once

#include "frame/package/FileCreator.h"

namespace nsDOCX {

class CAppFileCreator : public CFileCreator {
public:
    void BuildContent(TiXmlDocument& doc) override;
};

}  // namespace nsDOCX
