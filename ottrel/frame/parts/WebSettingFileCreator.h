// word/webSettings.xml: fixed.
#pragma once

#include "frame/package/FileCreator.h"

namespace nsDOCX {

// Every BuildContent call produces the same fixed content.
class CWebSettingFileCreator : public CFileCreator {
public:
    void BuildContent(TiXmlDocument& doc) override;
};

}  // namespace nsDOCX
