// Shared pieces of the fixed package parts.
#pragma once

#include "frame/xml/TinyXml.h"

namespace nsDOCX {

inline constexpr const char* kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr const char* kMainNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr const char* kPackageRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr const char* kDrawingNamespace = "http://schemas.openxmlformats.org/drawingml/2006/main";

// Adds the XML declaration and the root element of a part; returns the root.
inline TinyXMLNodeW* AddPartRoot(TiXmlDocument& doc, const char* name) {
    AddDeclaration(doc);
    auto* root = new TinyXMLNodeW(name);
    doc.LinkEndChild(root);
    return root;
}

}  // namespace nsDOCX
