/*
 * Builds every presentation part except the slides as XML trees, with each writer's BuildContent
 * adding nodes through the chained Add and Attr calls of TinyXMLNodeW. The content types,
 * presentation.xml and its relationships read a TDeckRecord, so WriteDeckParts must run after the
 * last slide is written, when slideCount and mediaExtensions are final. Relationship ids tie the
 * parts together: presentation.xml refers to rId1 for the master and rId2 onward for the slides,
 * and the master refers to rId1 for its layout. The relationship writers below hand out ids in
 * exactly that order.
 */
#include "adapters/pptx/DeckParts.h"

#include <filesystem>

#include "frame/parts/PartXml.h"

namespace engine::pptx {

using nsDOCX::TinyXMLNodeW;

namespace {

// These are the default content types by file extension. Each extension matches a string that
// MediaExtension returns for slide images, and only the ones the deck used are listed.
constexpr const char* kMediaTypes[][2] = {
    {"bmp", "image/bmp"}, {"gif", "image/gif"}, {"jpeg", "image/jpeg"}, {"png", "image/png"}, {"tiff", "image/tiff"},
};

// This is the common prefix of the PresentationML content types; callers append the part-specific
// suffix, such as "slide+xml".
constexpr const char* kPmlType = "application/vnd.openxmlformats-officedocument.presentationml.";

void Override(TinyXMLNodeW* types, const std::string& part, const std::string& type) {
    types->Add("Override")->Attr("PartName", part)->Attr("ContentType", type);
}

// A plain first-level text style; the runs of the slides carry their own
// fonts and sizes.
void AddTextStyle(TinyXMLNodeW* parent, const char* name) {
    TinyXMLNodeW* style = parent->Add(name);
    TinyXMLNodeW* level = style->Add("a:lvl1pPr")->Attr("algn", "l")->Attr("rtl", "0");
    // sz is in hundredths of a point, so 1800 gives an 18 pt default.
    TinyXMLNodeW* run = level->Add("a:defRPr")->Attr("sz", "1800")->Attr("kern", "1200");
    run->Add("a:solidFill")->Add("a:schemeClr")->Attr("val", "tx1");
    // The +mn- typefaces point at the theme's minor font set, which CPptxThemeFileCreator defines
    // as Calibri.
    run->Add("a:latin")->Attr("typeface", "+mn-lt");
    run->Add("a:ea")->Attr("typeface", "+mn-ea");
    run->Add("a:cs")->Attr("typeface", "+mn-cs");
}

void AddSysColor(TinyXMLNodeW* scheme, const char* name, const char* system, const char* last) {
    // lastClr records a fixed colour alongside the system colour name.
    scheme->Add(name)->Add("a:sysClr")->Attr("val", system)->Attr("lastClr", last);
}

void AddColor(TinyXMLNodeW* scheme, const char* name, const char* rgb) {
    scheme->Add(name)->Add("a:srgbClr")->Attr("val", rgb);
}

void AddFontSet(TinyXMLNodeW* fonts, const char* name, const char* latin) {
    TinyXMLNodeW* set = fonts->Add(name);
    set->Add("a:latin")->Attr("typeface", latin);
    // The east-Asian and complex-script typefaces are left empty.
    set->Add("a:ea")->Attr("typeface", "");
    set->Add("a:cs")->Attr("typeface", "");
}

void AddPhClrFill(TinyXMLNodeW* list) {
    // phClr stands for the colour supplied by whatever refers to the style, so these fills carry
    // no colour of their own.
    list->Add("a:solidFill")->Add("a:schemeClr")->Attr("val", "phClr");
}

}  // namespace

TinyXMLNodeW* AddPmlRoot(TiXmlDocument& doc, const char* name) {
    TinyXMLNodeW* root = nsDOCX::AddPartRoot(doc, name);
    root->Attr("xmlns:a", kDmlNamespace)->Attr("xmlns:r", kOfficeRelNamespace)->Attr("xmlns:p", kPmlNamespace);
    return root;
}

void AddShapeTreeStart(TinyXMLNodeW* spTree) {
    TinyXMLNodeW* nv = spTree->Add("p:nvGrpSpPr");
    // id 1 belongs to the group itself, which has an empty name; zero offsets and extents leave
    // the group untransformed.
    nv->Add("p:cNvPr")->Attr("id", "1")->Attr("name", "");
    nv->Add("p:cNvGrpSpPr");
    nv->Add("p:nvPr");
    TinyXMLNodeW* xfrm = spTree->Add("p:grpSpPr")->Add("a:xfrm");
    xfrm->Add("a:off")->Attr("x", "0")->Attr("y", "0");
    xfrm->Add("a:ext")->Attr("cx", "0")->Attr("cy", "0");
    xfrm->Add("a:chOff")->Attr("x", "0")->Attr("y", "0");
    xfrm->Add("a:chExt")->Attr("cx", "0")->Attr("cy", "0");
}

TinyXMLNodeW* AddRelationships(TiXmlDocument& doc) {
    TinyXMLNodeW* root = nsDOCX::AddPartRoot(doc, "Relationships");
    root->Attr("xmlns", kPackageRelNamespace);
    return root;
}

void AddRelationship(TinyXMLNodeW* rels, const std::string& id, const std::string& type, const std::string& target,
                     bool external) {
    // type is the short name appended to kRelTypeBase; for example, "slide" becomes
    // .../relationships/slide. External targets, such as hyperlinks, also get
    // TargetMode="External".
    TinyXMLNodeW* rel = rels->Add("Relationship")->Attr("Id", id)->Attr("Type", kRelTypeBase + type)->Attr("Target", target);
    if (external) rel->Attr("TargetMode", "External");
}

void CPptxContentTypesFileCreator::BuildContent(TiXmlDocument& doc) {
    // Defaults cover files by extension, while Overrides name single parts. The slide Overrides,
    // slide1.xml through slideN.xml, must line up with the numbering that WriteSlide uses.
    TinyXMLNodeW* types = nsDOCX::AddPartRoot(doc, "Types");
    types->Attr("xmlns", "http://schemas.openxmlformats.org/package/2006/content-types");
    types->Add("Default")->Attr("Extension", "rels")->Attr("ContentType", "application/vnd.openxmlformats-package.relationships+xml");
    types->Add("Default")->Attr("Extension", "xml")->Attr("ContentType", "application/xml");
    // An image extension is declared only when mediaExtensions holds it; for example, a deck with
    // only PNG pictures gets no jpeg entry.
    for (const auto& media : kMediaTypes)
        if (m_deck.mediaExtensions.count(media[0]))
            types->Add("Default")->Attr("Extension", media[0])->Attr("ContentType", media[1]);
    const std::string pml = kPmlType;
    Override(types, "/ppt/presentation.xml", pml + "presentation.main+xml");
    Override(types, "/ppt/slideMasters/slideMaster1.xml", pml + "slideMaster+xml");
    Override(types, "/ppt/slideLayouts/slideLayout1.xml", pml + "slideLayout+xml");
    for (int i = 1; i <= m_deck.slideCount; ++i)
        Override(types, "/ppt/slides/slide" + std::to_string(i) + ".xml", pml + "slide+xml");
    Override(types, "/ppt/presProps.xml", pml + "presProps+xml");
    Override(types, "/ppt/viewProps.xml", pml + "viewProps+xml");
    Override(types, "/ppt/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml");
    Override(types, "/ppt/tableStyles.xml", pml + "tableStyles+xml");
}

void CPptxRelsFileCreator::BuildContent(TiXmlDocument& doc) {
    AddRelationship(AddRelationships(doc), "rId1", "officeDocument", "ppt/presentation.xml");
}

void CPresentationFileCreator::BuildContent(TiXmlDocument& doc) {
    TinyXMLNodeW* root = AddPmlRoot(doc, "p:presentation");
    root->Attr("saveSubsetFonts", "1");
    root->Add("p:sldMasterIdLst")->Add("p:sldMasterId")->Attr("id", "2147483648")->Attr("r:id", "rId1");
    // The slide list element is left out when the deck has no slides.
    if (m_deck.slideCount > 0) {
        TinyXMLNodeW* slides = root->Add("p:sldIdLst");
        for (int i = 1; i <= m_deck.slideCount; ++i)
            slides->Add("p:sldId")->Attr("id", std::to_string(255 + i))->Attr("r:id", "rId" + std::to_string(i + 1));
    }
    // slideSize comes from the deck, so every slide shares one size.
    root->Add("p:sldSz")->Attr("cx", std::to_string(m_deck.slideSize.cx))->Attr("cy", std::to_string(m_deck.slideSize.cy));
    root->Add("p:notesSz")->Attr("cx", "6858000")->Attr("cy", "9144000");
}

void CPresentationRelsFileCreator::BuildContent(TiXmlDocument& doc) {
    TinyXMLNodeW* rels = AddRelationships(doc);
    AddRelationship(rels, "rId1", "slideMaster", "slideMasters/slideMaster1.xml");
    // Ids continue after the slides. With 3 slides, the slides take rId2 to rId4, presProps gets
    // rId5, viewProps rId6, theme rId7 and tableStyles rId8.
    int id = 2;
    for (int i = 1; i <= m_deck.slideCount; ++i)
        AddRelationship(rels, "rId" + std::to_string(id++), "slide", "slides/slide" + std::to_string(i) + ".xml");
    AddRelationship(rels, "rId" + std::to_string(id++), "presProps", "presProps.xml");
    AddRelationship(rels, "rId" + std::to_string(id++), "viewProps", "viewProps.xml");
    AddRelationship(rels, "rId" + std::to_string(id++), "theme", "theme/theme1.xml");
    AddRelationship(rels, "rId" + std::to_string(id++), "tableStyles", "tableStyles.xml");
}

void CPresPropsFileCreator::BuildContent(TiXmlDocument& doc) {
    AddPmlRoot(doc, "p:presentationPr");
}

void CViewPropsFileCreator::BuildContent(TiXmlDocument& doc) {
    TinyXMLNodeW* root = AddPmlRoot(doc, "p:viewPr");
    TinyXMLNodeW* normal = root->Add("p:normalViewPr");
    normal->Add("p:restoredLeft")->Attr("sz", "15620");
    normal->Add("p:restoredTop")->Attr("sz", "94660");
    // gridSpacing is in EMU: 76200 EMU at 12700 per point is 6 pt.
    root->Add("p:gridSpacing")->Attr("cx", "76200")->Attr("cy", "76200");
}

void CTableStylesFileCreator::BuildContent(TiXmlDocument& doc) {
    TinyXMLNodeW* root = nsDOCX::AddPartRoot(doc, "a:tblStyleLst");
    // def names a default table style by its id; the list itself holds no styles.
    root->Attr("xmlns:a", kDmlNamespace)->Attr("def", "{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}");
}

void CSlideMasterFileCreator::BuildContent(TiXmlDocument& doc) {
    TinyXMLNodeW* root = AddPmlRoot(doc, "p:sldMaster");
    TinyXMLNodeW* cSld = root->Add("p:cSld");
    // The background takes the colour mapped to bg1, which clrMap below sets to the theme's lt1,
    // the system window colour recorded as white.
    cSld->Add("p:bg")->Add("p:bgRef")->Attr("idx", "1001")->Add("a:schemeClr")->Attr("val", "bg1");
    AddShapeTreeStart(cSld->Add("p:spTree"));
    // Maps the logical colours to the theme scheme: background 1 to light 1, text 1 to dark 1, and
    // each accent and link colour to itself.
    root->Add("p:clrMap")
        ->Attr("bg1", "lt1")->Attr("tx1", "dk1")->Attr("bg2", "lt2")->Attr("tx2", "dk2")
        ->Attr("accent1", "accent1")->Attr("accent2", "accent2")->Attr("accent3", "accent3")
        ->Attr("accent4", "accent4")->Attr("accent5", "accent5")->Attr("accent6", "accent6")
        ->Attr("hlink", "hlink")->Attr("folHlink", "folHlink");
    // r:id rId1 must match the layout relationship that CSlideMasterRelsFileCreator writes.
    root->Add("p:sldLayoutIdLst")->Add("p:sldLayoutId")->Attr("id", "2147483649")->Attr("r:id", "rId1");
    TinyXMLNodeW* styles = root->Add("p:txStyles");
    // Title, body and other text all get the same plain style.
    AddTextStyle(styles, "p:titleStyle");
    AddTextStyle(styles, "p:bodyStyle");
    AddTextStyle(styles, "p:otherStyle");
}

void CSlideMasterRelsFileCreator::BuildContent(TiXmlDocument& doc) {
    TinyXMLNodeW* rels = AddRelationships(doc);
    AddRelationship(rels, "rId1", "slideLayout", "../slideLayouts/slideLayout1.xml");
    // This is the master's theme link; the presentation relationships point at the same
    // theme1.xml.
    AddRelationship(rels, "rId2", "theme", "../theme/theme1.xml");
}

void CSlideLayoutFileCreator::BuildContent(TiXmlDocument& doc) {
    TinyXMLNodeW* root = AddPmlRoot(doc, "p:sldLayout");
    // The one layout is blank, so slides built on it start with no placeholders.
    root->Attr("type", "blank")->Attr("preserve", "1");
    AddShapeTreeStart(root->Add("p:cSld")->Attr("name", "Blank")->Add("p:spTree"));
    root->Add("p:clrMapOvr")->Add("a:masterClrMapping");
}

void CSlideLayoutRelsFileCreator::BuildContent(TiXmlDocument& doc) {
    AddRelationship(AddRelationships(doc), "rId1", "slideMaster", "../slideMasters/slideMaster1.xml");
}

void CPptxThemeFileCreator::BuildContent(TiXmlDocument& doc) {
    TinyXMLNodeW* root = nsDOCX::AddPartRoot(doc, "a:theme");
    root->Attr("xmlns:a", kDmlNamespace)->Attr("name", "Office Theme");
    TinyXMLNodeW* elements = root->Add("a:themeElements");

    TinyXMLNodeW* colors = elements->Add("a:clrScheme")->Attr("name", "Office");
    // dk1 and lt1 follow the system window text and window colours, with black and white recorded;
    // the rest are fixed RGB values.
    AddSysColor(colors, "a:dk1", "windowText", "000000");
    AddSysColor(colors, "a:lt1", "window", "FFFFFF");
    AddColor(colors, "a:dk2", "44546A");
    AddColor(colors, "a:lt2", "E7E6E6");
    AddColor(colors, "a:accent1", "4472C4");
    AddColor(colors, "a:accent2", "ED7D31");
    AddColor(colors, "a:accent3", "A5A5A5");
    AddColor(colors, "a:accent4", "FFC000");
    AddColor(colors, "a:accent5", "5B9BD5");
    AddColor(colors, "a:accent6", "70AD47");
    AddColor(colors, "a:hlink", "0563C1");
    AddColor(colors, "a:folHlink", "954F72");

    TinyXMLNodeW* fonts = elements->Add("a:fontScheme")->Attr("name", "Office");
    AddFontSet(fonts, "a:majorFont", "Calibri Light");
    AddFontSet(fonts, "a:minorFont", "Calibri");

    // The format scheme asks for three entries in each list; plain ones.
    TinyXMLNodeW* formats = elements->Add("a:fmtScheme")->Attr("name", "Office");
    TinyXMLNodeW* fills = formats->Add("a:fillStyleLst");
    for (int i = 0; i < 3; ++i) AddPhClrFill(fills);
    TinyXMLNodeW* lines = formats->Add("a:lnStyleLst");
    // Line widths are in EMU at 12700 per point, giving 0.5 pt, 1 pt and 1.5 pt.
    for (const char* width : {"6350", "12700", "19050"}) {
        TinyXMLNodeW* line = lines->Add("a:ln")->Attr("w", width)->Attr("cap", "flat")->Attr("cmpd", "sng")->Attr("algn", "ctr");
        AddPhClrFill(line);
        line->Add("a:prstDash")->Attr("val", "solid");
        line->Add("a:miter")->Attr("lim", "800000");
    }
    TinyXMLNodeW* effects = formats->Add("a:effectStyleLst");
    for (int i = 0; i < 3; ++i) effects->Add("a:effectStyle")->Add("a:effectLst");
    TinyXMLNodeW* backgrounds = formats->Add("a:bgFillStyleLst");
    for (int i = 0; i < 3; ++i) AddPhClrFill(backgrounds);

    // Both elements stay empty but are still written after the theme elements.
    root->Add("a:objectDefaults");
    root->Add("a:extraClrSchemeLst");
}

bool WriteDeckParts(const std::string& root, const TDeckRecord& deck) {
    // Directory errors go into ec and are not checked, so a folder that could not be made shows up
    // when its part's Create fails. ppt/slideMasters and ppt/slideLayouts come into being through
    // their _rels subfolders.
    std::error_code ec;
    for (const char* folder : {"_rels", "ppt/_rels", "ppt/slideMasters/_rels", "ppt/slideLayouts/_rels", "ppt/theme"})
        std::filesystem::create_directories(root + "/" + folder, ec);
    // The writers that take the deck hold a reference to it, so they read its counts as they stand
    // at this call.
    CPptxContentTypesFileCreator contentTypes(deck);
    CPptxRelsFileCreator rels;
    CPresentationFileCreator presentation(deck);
    CPresentationRelsFileCreator presentationRels(deck);
    CPresPropsFileCreator presProps;
    CViewPropsFileCreator viewProps;
    CTableStylesFileCreator tableStyles;
    CSlideMasterFileCreator master;
    CSlideMasterRelsFileCreator masterRels;
    CSlideLayoutFileCreator layout;
    CSlideLayoutRelsFileCreator layoutRels;
    CPptxThemeFileCreator theme;
    const std::pair<nsDOCX::CFileCreator*, const char*> parts[] = {
        {&contentTypes, "[Content_Types].xml"},
        {&rels, "_rels/.rels"},
        {&presentation, "ppt/presentation.xml"},
        {&presentationRels, "ppt/_rels/presentation.xml.rels"},
        {&presProps, "ppt/presProps.xml"},
        {&viewProps, "ppt/viewProps.xml"},
        {&tableStyles, "ppt/tableStyles.xml"},
        {&master, "ppt/slideMasters/slideMaster1.xml"},
        {&masterRels, "ppt/slideMasters/_rels/slideMaster1.xml.rels"},
        {&layout, "ppt/slideLayouts/slideLayout1.xml"},
        {&layoutRels, "ppt/slideLayouts/_rels/slideLayout1.xml.rels"},
        {&theme, "ppt/theme/theme1.xml"},
    };
    // Parts are written in the listed order. The first failure returns false at once and leaves
    // the parts already written on disk.
    for (const auto& [writer, name] : parts)
        if (!writer->Create(root + "/" + name)) return false;
    return true;
}

}  // namespace engine::pptx
