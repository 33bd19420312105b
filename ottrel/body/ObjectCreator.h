// Creators write one kind of page object (text, table, image, drawn path)
// into a target element. Mode 0 is the flowing content, 1 the floating layer.
#pragma once

#include "frame/xml/TinyXml.h"
#include "pagemodel/FmtData.h"

namespace nsDOCX {

enum ECreateMode : int { kModeFlowing = 0, kModeFloating = 1 };

class CObjectCreator {
public:
    virtual ~CObjectCreator() = default;
    virtual bool Create(const nsVHPDF::TFmtDataPtr& node, int* mode, TinyXMLNodeW* target) = 0;
};

}  // namespace nsDOCX
