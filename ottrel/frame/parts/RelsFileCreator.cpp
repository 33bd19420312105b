/*
 * Builds _rels/.rels with three fixed relationships from the package: to the application
 * properties, the core properties and the main document. Their targets come from the shared part
 * names.
 */
#include "RelsFileCreator.h"

#include "frame/package/Records.h"
#include "frame/parts/PartXml.h"

namespace nsDOCX {
namespace {

// Package-relative target: the part name without its leading "/".
std::string Relative(const std::string& partName) {
    // For example, "/docProps/app.xml" becomes "docProps/app.xml".
    return !partName.empty() && partName.front() == '/' ? partName.substr(1) : partName;
}

void AddRelationship(TinyXMLNodeW& root, const char* id, const char* type, const std::string& target) {
    root.Add("Relationship")->Attr("Id", id)->Attr("Type", type)->Attr("Target", target);
}

}  // namespace

void CRelsFileCreator::BuildContent(TiXmlDocument& doc) {
    const CPartNames& n = CPartNames::Instance();
    TinyXMLNodeW* root = AddPartRoot(doc, "Relationships");
    root->Attr("xmlns", kPackageRelationshipsNamespace);
    // These ids belong to this part alone and never meet the registry ids of the main document's
    // relationships. They are written in the order rId3, rId2, rId1.
    AddRelationship(*root, "rId3",
                    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties",
                    Relative(n.appPart));
    AddRelationship(*root, "rId2",
                    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
                    Relative(n.corePart));
    AddRelationship(*root, "rId1",
                    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument",
                    Relative(n.wordFolder + n.documentPart));
}

}  // namespace nsDOCX
