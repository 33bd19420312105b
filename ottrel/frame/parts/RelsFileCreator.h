// _rels/.rels: the package's relationships to the main document and the
// two property parts.
#pragma once

#include "frame/package/FileCreator.h"

namespace nsDOCX {

class CRelsFileCreator : public CFileCreator {
public:
    void BuildContent(TiXmlDocument& doc) override;
};

}  // namespace nsDOCX
