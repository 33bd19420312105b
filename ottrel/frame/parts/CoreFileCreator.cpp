/*
 * Builds docProps/core.xml: a coreProperties root declaring five namespaces, six empty property
 * elements and a revision of 1.
 */
#include "CoreFileCreator.h"

#include "frame/parts/PartXml.h"

namespace nsDOCX {

void CCoreFileCreator::BuildContent(TiXmlDocument& doc) {
    TinyXMLNodeW* root = AddPartRoot(doc, "cp:coreProperties");
    root->Attr("xmlns:cp", "http://schemas.openxmlformats.org/package/2006/metadata/core-properties")
        ->Attr("xmlns:dc", "http://purl.org/dc/elements/1.1/")
        ->Attr("xmlns:dcterms", "http://purl.org/dc/terms/")
        ->Attr("xmlns:dcmitype", "http://purl.org/dc/dcmitype/")
        ->Attr("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
    // Each name becomes an empty element, in the order listed.
    for (const char* name : {"dc:title", "dc:subject", "dc:creator", "cp:keywords", "dc:description",
                             "cp:lastModifiedBy"})
        root->Add(name);
    root->Add("cp:revision")->Text(std::string("1"));
}

}  // namespace nsDOCX
