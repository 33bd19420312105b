/*
 * Holds the per-document records: part and folder names, the relationship registry with its id
 * counter, the image kinds and the shared switches. Each is a single function-local static, made
 * on its first Instance call. The names, the registry and the shared record are reset by their
 * Clear.
 */
#include "Records.h"

namespace nsDOCX {

void CPartNames::SetNames() {
    // Folder names are built from each other, so wordRelsFolder becomes "/word/_rels/" and
    // mediaFolder becomes "/word/media/". Package-level parts carry their folder, as in
    // "/docProps/app.xml"; word parts do not.
    relsFolder = "/_rels/";
    propsFolder = "/docProps/";
    wordFolder = "/word/";
    wordRelsFolder = wordFolder + "_rels/";
    mediaFolder = wordFolder + "media/";
    themeFolder = wordFolder + "theme/";
    contentTypesPart = "[Content_Types].xml";
    packageRelsPart = relsFolder + ".rels";
    appPart = propsFolder + "app.xml";
    corePart = propsFolder + "core.xml";
    documentPart = "document.xml";
    documentRelsPart = "document.xml.rels";
    endnotesPart = "endnotes.xml";
    fontTablePart = "fontTable.xml";
    footnotesPart = "footnotes.xml";
    settingsPart = "settings.xml";
    stylesPart = "styles.xml";
    webSettingsPart = "webSettings.xml";
    themePart = "theme/theme1.xml";
}

void CPartNames::Clear() { *this = CPartNames(); }

CPartNames& CPartNames::Instance() {
    static CPartNames names;
    return names;
}

const char* RelTypeName(int32_t kind) {
    switch (kind) {
    case kRelStyles: return "styles";
    case kRelSettings: return "settings";
    case kRelWebSettings: return "webSettings";
    case kRelFootnotes: return "footnotes";
    case kRelEndnotes: return "endnotes";
    case kRelFontTable: return "fontTable";
    case kRelTheme: return "theme";
    // All four link kinds share the type name "hyperlink". They differ only in the target and the
    // TargetMode written for them.
    case kRelLinkLocalFile:
    case kRelLinkWeb:
    case kRelLinkMail:
    case kRelLinkFileOrRelative: return "hyperlink";
    case kRelImage: return "image";
    }
    return "";
}

std::string CRelationshipRegistry::Add(int32_t kind, const std::string& target) {
    // Pre-increment makes the first id rId1. The same target registered twice gets two ids.
    std::string id = "rId" + std::to_string(++counter);
    entries[id] = CRelationship{kind, target};
    return id;
}

void CRelationshipRegistry::Clear() {
    entries.clear();
    // After Clear, the next id is rId1 again.
    counter = 0;
}

CRelationshipRegistry& CRelationshipRegistry::Instance() {
    static CRelationshipRegistry registry;
    return registry;
}

CImageKindSet& CImageKindSet::Instance() {
    static CImageKindSet set;
    return set;
}

CSharedDocument& CSharedDocument::Instance() {
    static CSharedDocument record;
    return record;
}

}  // namespace nsDOCX
