/*
 * Writes the webSettings root with its two namespace declarations and one empty
 * w:optimizeForBrowser child.
 */
#include "WebSettingFileCreator.h"

#include "frame/parts/PartXml.h"

namespace nsDOCX {

void CWebSettingFileCreator::BuildContent(TiXmlDocument& doc) {
    TinyXMLNodeW* root = AddPartRoot(doc, "w:webSettings");
    root->Attr("xmlns:r", kRelationshipsNamespace)->Attr("xmlns:w", kMainNamespace);
    root->Add("w:optimizeForBrowser");
}

}  // namespace nsDOCX
