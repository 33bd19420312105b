/*
 * Builds word/fontTable.xml as an empty w:fonts root that declares only the r and w namespaces.
 */
#include "FontTableFileCreator.h"

#include "frame/parts/PartXml.h"

namespace nsDOCX {

void CFontTableFileCreator::BuildContent(TiXmlDocument& doc) {
    TinyXMLNodeW* root = AddPartRoot(doc, "w:fonts");
    root->Attr("xmlns:r", kRelationshipsNamespace)->Attr("xmlns:w", kMainNamespace);
}

}  // namespace nsDOCX
