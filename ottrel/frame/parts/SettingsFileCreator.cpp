/*
 * Builds word/settings.xml. BuildContent declares the namespaces on the w:settings root and then
 * calls one helper per group. Each helper appends its elements in turn, so the order of the calls
 * is the order of the children in the file. Every value is fixed except the zoom. The zoom reads
 * the largest page height from the shared document record, so it reflects only pages recorded
 * before this part is built.
 */
#include "SettingsFileCreator.h"

#include "frame/package/Records.h"
#include "frame/parts/PartXml.h"

namespace nsDOCX {
namespace {

// Pages taller than this open at full-page zoom.
constexpr float kFullPageZoomHeight = 900.0f;

// Adds an element whose only attribute is w:val.
void AddVal(TinyXMLNodeW& parent, const char* name, const char* val) {
    parent.Add(name)->Attr("w:val", val);
}

}  // namespace

void CSettingsFileCreator::AddZoom(TinyXMLNodeW& settings) {
    // w:percent is written in every case. For example, a largest page height of 1000 adds
    // w:val="fullPage" before w:percent="100".
    TinyXMLNodeW* zoom = settings.Add("w:zoom");
    // Strict comparison: a height of exactly 900 or one that is not a
    // number keeps the default zoom.
    if (CSharedDocument::Instance().maxPageHeight > kFullPageZoomHeight) zoom->Attr("w:val", "fullPage");
    zoom->Attr("w:percent", "100");
}

void CSettingsFileCreator::AddLayoutSettings(TinyXMLNodeW& settings) {
    settings.Add("w:bordersDoNotSurroundHeader");
    settings.Add("w:bordersDoNotSurroundFooter");
    AddVal(settings, "w:defaultTabStop", "420");
    AddVal(settings, "w:drawingGridVerticalSpacing", "156");
    AddVal(settings, "w:displayHorizontalDrawingGridEvery", "0");
    AddVal(settings, "w:displayVerticalDrawingGridEvery", "2");
    AddVal(settings, "w:characterSpacingControl", "compressPunctuation");
    // The header shape defaults repeat the spidmax value written under w:shapeDefaults.
    settings.Add("w:hdrShapeDefaults")->Add("o:shapedefaults")->Attr("v:ext", "edit")->Attr("spidmax", "3074");
}

void CSettingsFileCreator::AddCompat(TinyXMLNodeW& settings) {
    TinyXMLNodeW* compat = settings.Add("w:compat");
    // Each name becomes an empty flag element, in the order listed.
    for (const char* name : {"w:spaceForUL", "w:balanceSingleByteDoubleByteWidth", "w:doNotLeaveBackslashAlone",
                             "w:ulTrailSpace", "w:doNotExpandShiftReturn", "w:adjustLineHeightInTable",
                             "w:useFELayout"})
        compat->Add(name);
    const struct {
        const char* name;
        const char* val;
    } compatSettings[] = {
        {"compatibilityMode", "14"},
        {"overrideTableStyleFontSizeAndJustification", "1"},
        {"enableOpenTypeFeatures", "1"},
        {"doNotFlipMirrorIndents", "1"},
    };
    // Each name and value pair becomes a w:compatSetting, all with the same uri.
    for (const auto& s : compatSettings) {
        compat->Add("w:compatSetting")
            ->Attr("w:name", s.name)
            ->Attr("w:uri", "http://schemas.microsoft.com/office/word")
            ->Attr("w:val", s.val);
    }
}

void CSettingsFileCreator::AddRsids(TinyXMLNodeW& settings) {
    TinyXMLNodeW* rsids = settings.Add("w:rsids");
    // Fixed revision ids, the same in every document. The root id is repeated as the first w:rsid.
    AddVal(*rsids, "w:rsidRoot", "00325E2F");
    AddVal(*rsids, "w:rsid", "00325E2F");
    AddVal(*rsids, "w:rsid", "007F1C1F");
}

void CSettingsFileCreator::AddMathPr(TinyXMLNodeW& settings) {
    TinyXMLNodeW* math = settings.Add("m:mathPr");
    const struct {
        const char* name;
        const char* val;  // null: no attribute
    } children[] = {
        {"m:mathFont", "Cambria Math"}, {"m:brkBin", "before"},     {"m:brkBinSub", "--"},
        {"m:smallFrac", "off"},         {"m:dispDef", nullptr},     {"m:lMargin", "0"},
        {"m:rMargin", "0"},             {"m:defJc", "centerGroup"}, {"m:wrapIndent", "1440"},
        {"m:intLim", "subSup"},         {"m:naryLim", "undOvr"},
    };
    for (const auto& c : children) {
        TinyXMLNodeW* el = math->Add(c.name);
        // m:dispDef has a null value, so it is written with no attribute.
        if (c.val) el->Attr("m:val", c.val);
    }
}

void CSettingsFileCreator::AddClrSchemeMapping(TinyXMLNodeW& settings) {
    settings.Add("w:clrSchemeMapping")
        ->Attr("w:bg1", "light1")
        ->Attr("w:t1", "dark1")
        ->Attr("w:bg2", "light2")
        ->Attr("w:t2", "dark2")
        ->Attr("w:accent1", "accent1")
        ->Attr("w:accent2", "accent2")
        ->Attr("w:accent3", "accent3")
        ->Attr("w:accent4", "accent4")
        ->Attr("w:accent5", "accent5")
        ->Attr("w:accent6", "accent6")
        ->Attr("w:hyperlink", "hyperlink")
        ->Attr("w:followedHyperlink", "followedHyperlink");
}

void CSettingsFileCreator::AddShapeDefaults(TinyXMLNodeW& settings) {
    TinyXMLNodeW* defaults = settings.Add("w:shapeDefaults");
    defaults->Add("o:shapedefaults")->Attr("v:ext", "edit")->Attr("spidmax", "3074");
    defaults->Add("o:shapelayout")->Attr("v:ext", "edit")->Add("o:idmap")->Attr("v:ext", "edit")->Attr("data", "2");
}

void CSettingsFileCreator::BuildContent(TiXmlDocument& doc) {
    TinyXMLNodeW* settings = AddPartRoot(doc, "w:settings");
    // The o, m and v prefixes used by the helpers below are declared here on the root.
    settings->Attr("xmlns:o", "urn:schemas-microsoft-com:office:office")
        ->Attr("xmlns:r", kRelationshipsNamespace)
        ->Attr("xmlns:m", "http://schemas.openxmlformats.org/officeDocument/2006/math")
        ->Attr("xmlns:v", "urn:schemas-microsoft-com:vml")
        ->Attr("xmlns:w10", "urn:schemas-microsoft-com:office:word")
        ->Attr("xmlns:w", kMainNamespace)
        ->Attr("xmlns:sl", "http://schemas.openxmlformats.org/schemaLibrary/2006/main");
    AddZoom(*settings);
    AddLayoutSettings(*settings);
    AddCompat(*settings);
    AddRsids(*settings);
    AddMathPr(*settings);
    // Theme font languages: en-US for Latin text and zh-CN for East Asian text.
    settings->Add("w:themeFontLang")->Attr("w:val", "en-US")->Attr("w:eastAsia", "zh-CN");
    AddClrSchemeMapping(*settings);
    AddShapeDefaults(*settings);
    AddVal(*settings, "w:decimalSymbol", ".");
    AddVal(*settings, "w:listSeparator", ",");
}

}  // namespace nsDOCX
