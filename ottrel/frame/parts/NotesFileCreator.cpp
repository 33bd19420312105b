/*
 * Builds word/footnotes.xml and word/endnotes.xml as empty w:footnotes and w:endnotes roots, each
 * declaring only the r and w namespaces.
 */
#include "NotesFileCreator.h"

#include "frame/parts/PartXml.h"

namespace nsDOCX {

void CFootnotesFileCreator::BuildContent(TiXmlDocument& doc) {
    AddPartRoot(doc, "w:footnotes")->Attr("xmlns:r", kRelationshipsNamespace)->Attr("xmlns:w", kMainNamespace);
}

void CEndnotesFileCreator::BuildContent(TiXmlDocument& doc) {
    AddPartRoot(doc, "w:endnotes")->Attr("xmlns:r", kRelationshipsNamespace)->Attr("xmlns:w", kMainNamespace);
}

}  // namespace nsDOCX
