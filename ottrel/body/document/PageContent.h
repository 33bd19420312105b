// The page's content: the page visitor walks the page into `temp` (the
// flowing content) and flushes its floating objects into `body`.
#pragma once

#include "frame/xml/TinyXml.h"
#include "pagemodel/FmtData.h"

namespace nsDOCX {

// True when the page's content was written; false when the page has no
// content to visit or a floating object could not be written.
bool WritePageContent(const nsVHPDF::TSmartPtr<nsVHPDF::TFmtPage>& page, TinyXMLNodeW* body, TinyXMLNodeW* temp);

}  // namespace nsDOCX
