/*
 * Builds docProps/app.xml from fixed values: a Properties root with its two namespaces, followed
 * by one child per property in a set order.
 */
#include "AppFileCreator.h"

#include "frame/parts/PartXml.h"

namespace nsDOCX {

void CAppFileCreator::BuildContent(TiXmlDocument& doc) {
    TinyXMLNodeW* root = AddPartRoot(doc, "Properties");
    root->Attr("xmlns", "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties")
        ->Attr("xmlns:vt", "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes");
    root->Add("Template")->Text(std::string("Normal.dotm"));
    root->Add("TotalTime")->Text(std::string("0"));
    // Application and Company are written as empty elements.
    root->Add("Application");
    root->Add("DocSecurity")->Text(std::string("0"));
    root->Add("ScaleCrop")->Text(std::string("false"));
    root->Add("Company");
    root->Add("LinksUpToDate")->Text(std::string("false"));
    root->Add("SharedDoc")->Text(std::string("false"));
    root->Add("HyperlinksChanged")->Text(std::string("false"));
}

}  // namespace nsDOCX
