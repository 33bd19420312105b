/*
 * Builds word/styles.xml from constants plus the heading looks collected on the shared document.
 * BuildContent appends the document defaults, the latent style list, the four default styles, the
 * Hyperlink style and then one heading style per level seen, and the order of its calls is the
 * order of the elements in the part. The latent list is built once, on first use, by
 * BuildLatentStyles. Fields of an entry that hold kAbsent are left out of the XML, so the defaults
 * on w:latentStyles apply to them.
 */
#include "StylesFileCreator.h"

#include "frame/package/Records.h"
#include "frame/parts/PartXml.h"
#include "frame/xml/Units.h"

namespace nsDOCX {
namespace {

// Marks a CLatentStyle field whose attribute is omitted; it equals the -1 defaults of
// CLatentStyle, so a field left unset is also absent.
constexpr int kAbsent = -1;

// Table looks with uiPriority 60 to 73, in this order.
constexpr const char* kTableLooks[] = {
    "Light Shading",   "Light List",    "Light Grid",    "Medium Shading 1", "Medium Shading 2",
    "Medium List 1",   "Medium List 2", "Medium Grid 1", "Medium Grid 2",    "Medium Grid 3",
    "Dark List",       "Colorful Shading", "Colorful List", "Colorful Grid",
};
constexpr int kFirstTableLookPriority = 60;

// Styles shown in the gallery: not hidden, quick format.
CLatentStyle Shown(const char* name, int priority) { return {name, 0, priority, 0, 1}; }
// Leaves semiHidden and unhideWhenUsed absent, so AddLatentStyles writes neither and the
// w:latentStyles defaults ("1" for both) apply; qFormat is written only when given.
CLatentStyle Hidden(const char* name, int priority, int qFormat = kAbsent) {
    return {name, kAbsent, priority, kAbsent, qFormat};
}

// Table looks [first, last) with the given suffix ("" or " Accent N").
void AddTableLooks(std::vector<CLatentStyle>& list, size_t first, size_t last, const std::string& suffix) {
    // Each name is a std::string made of the table entry plus the suffix, with priority 60 + i;
    // e.g. i = 6 with " Accent 1" gives "Medium List 2 Accent 1" at 66.
    for (size_t i = first; i < last; ++i)
        list.push_back({kTableLooks[i] + suffix, 0, kFirstTableLookPriority + static_cast<int>(i), 0, kAbsent});
}

// The order here is the written order: the Accent 1 looks are split by Revision, List Paragraph,
// Quote and Intense Quote, and the list ends with 137 entries.
std::vector<CLatentStyle> BuildLatentStyles() {
    std::vector<CLatentStyle> list;
    list.push_back(Shown("Normal", 0));
    list.push_back(Shown("heading 1", 9));
    // The string from c_str() lives to the end of the statement, and Hidden copies it into the
    // std::string name before then.
    for (int i = 2; i <= 9; ++i) list.push_back(Hidden(("heading " + std::to_string(i)).c_str(), 9, 1));
    for (int i = 1; i <= 9; ++i) list.push_back(Hidden(("toc " + std::to_string(i)).c_str(), 39));
    list.push_back(Hidden("caption", 35, 1));
    list.push_back(Shown("Title", 10));
    list.push_back(Hidden("Default Paragraph Font", 1));
    list.push_back(Shown("Subtitle", 11));
    list.push_back(Shown("Strong", 22));
    list.push_back(Shown("Emphasis", 20));
    list.push_back({"Table Grid", 0, 59, 0, kAbsent});
    list.push_back({"Placeholder Text", kAbsent, kAbsent, 0, kAbsent});
    list.push_back(Shown("No Spacing", 1));
    const size_t looks = std::size(kTableLooks);
    AddTableLooks(list, 0, looks, "");
    AddTableLooks(list, 0, 6, " Accent 1");
    list.push_back({"Revision", kAbsent, kAbsent, 0, kAbsent});
    list.push_back(Shown("List Paragraph", 34));
    list.push_back(Shown("Quote", 29));
    list.push_back(Shown("Intense Quote", 30));
    AddTableLooks(list, 6, looks, " Accent 1");
    // Accents 2 to 6 each get all 14 looks in one run, 70 entries in all.
    for (int accent = 2; accent <= 6; ++accent) AddTableLooks(list, 0, looks, " Accent " + std::to_string(accent));
    list.push_back(Shown("Subtle Emphasis", 19));
    list.push_back(Shown("Intense Emphasis", 21));
    list.push_back(Shown("Subtle Reference", 31));
    list.push_back(Shown("Intense Reference", 32));
    list.push_back(Shown("Book Title", 33));
    list.push_back(Hidden("Bibliography", 37));
    list.push_back(Hidden("TOC Heading", 39, 1));
    return list;
}

void AddVal(TinyXMLNodeW& parent, const char* name, const char* val) { parent.Add(name)->Attr("w:val", val); }

TinyXMLNodeW* AddStyle(TinyXMLNodeW& styles, const char* type, bool isDefault, const char* id, const char* name) {
    TinyXMLNodeW* style = styles.Add("w:style")->Attr("w:type", type);
    if (isDefault) style->Attr("w:default", "1");
    style->Attr("w:styleId", id);
    AddVal(*style, "w:name", name);
    return style;
}

// uiPriority, semiHidden, unhideWhenUsed: the hidden built-in styles.
void AddHiddenStyleFlags(TinyXMLNodeW& style, const char* priority) {
    AddVal(style, "w:uiPriority", priority);
    style.Add("w:semiHidden");
    style.Add("w:unhideWhenUsed");
}

}  // namespace

// Built on the first call and shared afterwards; the vector is never changed.
const std::vector<CLatentStyle>& LatentStyles() {
    static const std::vector<CLatentStyle> list = BuildLatentStyles();
    return list;
}

void CStylesFileCreator::AddDocDefaults(TinyXMLNodeW& styles) {
    TinyXMLNodeW* defaults = styles.Add("w:docDefaults");
    TinyXMLNodeW* rPr = defaults->Add("w:rPrDefault")->Add("w:rPr");
    // Theme font references rather than names, so run text takes the theme part's minor font,
    // which is Calibri for Latin text.
    rPr->Add("w:rFonts")
        ->Attr("w:asciiTheme", "minorHAnsi")
        ->Attr("w:eastAsiaTheme", "minorEastAsia")
        ->Attr("w:hAnsiTheme", "minorHAnsi")
        ->Attr("w:cstheme", "minorBidi");
    AddVal(*rPr, "w:kern", "2");
    // Sizes are in half-points: 21 is 10.5 pt for ordinary text and 22 is 11 pt for complex-script
    // text.
    AddVal(*rPr, "w:sz", "21");
    AddVal(*rPr, "w:szCs", "22");
    rPr->Add("w:lang")->Attr("w:val", "en-US")->Attr("w:eastAsia", "zh-CN")->Attr("w:bidi", "ar-SA");
    TinyXMLNodeW* pPr = defaults->Add("w:pPrDefault")->Add("w:pPr");
    AddVal(*pPr, "w:widowControl", "0");
    // after is in twentieths of a point, so 200 is 10 pt; with lineRule auto, line is in 240ths of
    // a line, so 276 gives 1.15 line spacing.
    pPr->Add("w:spacing")->Attr("w:after", "200")->Attr("w:line", "276")->Attr("w:lineRule", "auto");
}

void CStylesFileCreator::AddLatentStyles(TinyXMLNodeW& styles) {
    TinyXMLNodeW* latent = styles.Add("w:latentStyles")
                               ->Attr("w:defLockedState", "0")
                               ->Attr("w:defUIPriority", "99")
                               ->Attr("w:defSemiHidden", "1")
                               ->Attr("w:defUnhideWhenUsed", "1")
                               ->Attr("w:defQFormat", "0")
                               ->Attr("w:count", "267");
    // Each entry writes only the fields that are not kAbsent; e.g. "toc 1" writes just uiPriority
    // 39 and takes semiHidden 1, unhideWhenUsed 1 and qFormat 0 from the defaults above.
    for (const auto& s : LatentStyles()) {
        TinyXMLNodeW* el = latent->Add("w:lsdException")->Attr("w:name", s.name);
        if (s.semiHidden != kAbsent) el->Attr("w:semiHidden", std::to_string(s.semiHidden));
        if (s.uiPriority != kAbsent) el->Attr("w:uiPriority", std::to_string(s.uiPriority));
        if (s.unhideWhenUsed != kAbsent) el->Attr("w:unhideWhenUsed", std::to_string(s.unhideWhenUsed));
        if (s.qFormat != kAbsent) el->Attr("w:qFormat", std::to_string(s.qFormat));
    }
}

void CStylesFileCreator::AddNormalStyle(TinyXMLNodeW& styles) {
    // Default paragraph style; the heading styles name it as their w:basedOn and w:next.
    TinyXMLNodeW* style = AddStyle(styles, "paragraph", true, "Normal", "Normal");
    style->Add("w:qFormat");
    AddVal(*style, "w:rsid", "0023102B");
}

void CStylesFileCreator::AddDefaultParagraphFontStyle(TinyXMLNodeW& styles) {
    TinyXMLNodeW* style = AddStyle(styles, "character", true, "DefaultParagraphFont", "Default Paragraph Font");
    AddHiddenStyleFlags(*style, "1");
}

void CStylesFileCreator::AddTableNormalStyle(TinyXMLNodeW& styles) {
    TinyXMLNodeW* style = AddStyle(styles, "table", true, "TableNormal", "Normal Table");
    AddHiddenStyleFlags(*style, "99");
    style->Add("w:qFormat");
    TinyXMLNodeW* tblPr = style->Add("w:tblPr");
    // Zero indent and zero cell margins on all four sides, in twentieths of a point (dxa).
    tblPr->Add("w:tblInd")->Attr("w:w", "0")->Attr("w:type", "dxa");
    TinyXMLNodeW* margins = tblPr->Add("w:tblCellMar");
    for (const char* side : {"w:top", "w:left", "w:bottom", "w:right"})
        margins->Add(side)->Attr("w:w", "0")->Attr("w:type", "dxa");
}

void CStylesFileCreator::AddNoListStyle(TinyXMLNodeW& styles) {
    TinyXMLNodeW* style = AddStyle(styles, "numbering", true, "NoList", "No List");
    AddHiddenStyleFlags(*style, "99");
}

void CStylesFileCreator::AddHyperlinkStyle(TinyXMLNodeW& styles) {
    // Not a default style; its colour 0000FF with themeColor hyperlink matches the a:hlink colour
    // written in the theme part.
    TinyXMLNodeW* style = AddStyle(styles, "character", false, "HyperlinkDefault", "Hyperlink");
    AddHiddenStyleFlags(*style, "99");
    TinyXMLNodeW* rPr = style->Add("w:rPr");
    rPr->Add("w:color")->Attr("w:val", "0000FF")->Attr("w:themeColor", "hyperlink");
    AddVal(*rPr, "w:u", "single");
}

void CStylesFileCreator::AddHeadingStyles(TinyXMLNodeW& styles) {
    // headings must hold at least three looks, read as levels 1 to 3 at indexes 0 to 2; a level
    // with no heading seen gets no style.
    const auto& looks = CSharedDocument::Instance().headings;
    for (int level = 1; level <= 3; ++level) {
        const auto& look = looks[level - 1];
        if (!look.seen) continue;
        const std::string n = std::to_string(level);
        // Id "HeadingN" and name "heading N"; the name matches the latent entries for the
        // headings.
        TinyXMLNodeW* style = AddStyle(styles, "paragraph", false, ("Heading" + n).c_str(), ("heading " + n).c_str());
        AddVal(*style, "w:basedOn", "Normal");
        AddVal(*style, "w:next", "Normal");
        AddVal(*style, "w:uiPriority", "9");
        style->Add("w:qFormat");
        // The outline level is what a reader's navigation lists; spacing and
        // keeping stay the paragraph's own.
        AddVal(*style->Add("w:pPr"), "w:outlineLvl", std::to_string(level - 1).c_str());
        // Bold only when the look is bold; a size of zero or less writes no w:sz, so the size
        // comes from Normal and the document defaults.
        TinyXMLNodeW* rPr = style->Add("w:rPr");
        if (look.bold) rPr->Add("w:b");
        if (look.size > 0) AddVal(*rPr, "w:sz", std::to_string(HalfPoints(look.size)).c_str());
    }
}

void CStylesFileCreator::BuildContent(TiXmlDocument& doc) {
    TinyXMLNodeW* styles = AddPartRoot(doc, "w:styles");
    styles->Attr("xmlns:r", kRelationshipsNamespace)->Attr("xmlns:w", kMainNamespace);
    AddDocDefaults(*styles);
    AddLatentStyles(*styles);
    AddNormalStyle(*styles);
    AddDefaultParagraphFontStyle(*styles);
    AddTableNormalStyle(*styles);
    AddNoListStyle(*styles);
    AddHyperlinkStyle(*styles);
    AddHeadingStyles(*styles);
}

}  // namespace nsDOCX
