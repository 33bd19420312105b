/*
 * Builds [Content_Types].xml. Each part name from the shared part names is mapped to its content
 * type through an Override element. Default entries are added for "rels", "xml" and the image
 * extensions in the image kind set. Only image kinds already in that set when BuildContent runs
 * get a Default entry.
 */
#include "ContentTypesFileCreator.h"

#include "frame/package/Records.h"
#include "frame/parts/PartXml.h"

namespace nsDOCX {
namespace {

// Prefix of the wordprocessing content types. For example, adding "styles+xml" gives
// "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml".
constexpr const char* kWordprocessingMl = "application/vnd.openxmlformats-officedocument.wordprocessingml.";

struct ImageType {
    int32_t kind;
    const char* extension;
    const char* contentType;
};

// BMP is declared as JPEG and TIFF as "image/tif": readers accept both.
constexpr ImageType kImageTypes[] = {
    {kImageBmp, "bmp", "image/jpeg"}, {kImagePng, "png", "image/png"},  {kImageJpeg, "jpeg", "image/jpeg"},
    {kImageGif, "gif", "image/gif"},  {kImageTiff, "tif", "image/tif"},
};

}  // namespace

void CContent_typesFileCreator::AddOverride(TinyXMLNodeW& types, const std::string& partName,
                                            const char* contentType) {
    types.Add("Override")->Attr("PartName", partName)->Attr("ContentType", contentType);
}

void CContent_typesFileCreator::AddDefault(TinyXMLNodeW& types, const char* extension, const char* contentType) {
    types.Add("Default")->Attr("Extension", extension)->Attr("ContentType", contentType);
}

void CContent_typesFileCreator::AddImageDefaults(TinyXMLNodeW& types) {
    // The set yields kinds in ascending order, each at most once. A kind with no row in the table
    // adds nothing.
    for (int32_t kind : CImageKindSet::Instance().kinds) {
        for (const auto& type : kImageTypes) {
            if (type.kind == kind) AddDefault(types, type.extension, type.contentType);
        }
    }
}

void CContent_typesFileCreator::BuildContent(TiXmlDocument& doc) {
    const CPartNames& n = CPartNames::Instance();
    // wordFolder starts and ends with "/", so the footnotes override becomes
    // "/word/footnotes.xml". appPart and corePart already hold their full names.
    const std::string word = n.wordFolder;
    const std::string wml = kWordprocessingMl;
    TinyXMLNodeW* types = AddPartRoot(doc, "Types");
    types->Attr("xmlns", "http://schemas.openxmlformats.org/package/2006/content-types");
    AddOverride(*types, word + n.footnotesPart, (wml + "footnotes+xml").c_str());
    AddImageDefaults(*types);
    // These two Defaults cover the .rels parts and any XML part without an Override.
    AddDefault(*types, "rels", "application/vnd.openxmlformats-package.relationships+xml");
    AddDefault(*types, "xml", "application/xml");
    AddOverride(*types, word + n.documentPart, (wml + "document.main+xml").c_str());
    AddOverride(*types, word + n.stylesPart, (wml + "styles+xml").c_str());
    AddOverride(*types, word + n.endnotesPart, (wml + "endnotes+xml").c_str());
    AddOverride(*types, n.appPart, "application/vnd.openxmlformats-officedocument.extended-properties+xml");
    AddOverride(*types, word + n.settingsPart, (wml + "settings+xml").c_str());
    AddOverride(*types, word + n.themePart, "application/vnd.openxmlformats-officedocument.theme+xml");
    AddOverride(*types, word + n.fontTablePart, (wml + "fontTable+xml").c_str());
    AddOverride(*types, word + n.webSettingsPart, (wml + "webSettings+xml").c_str());
    AddOverride(*types, n.corePart, "application/vnd.openxmlformats-package.core-properties+xml");
}

}  // namespace nsDOCX
