/*
 * Builds word/theme/theme1.xml entirely from constants. BuildContent fills a:themeElements with
 * the colour scheme, the font scheme and the format scheme, in that order, then adds two empty
 * elements after it. Small helpers in the unnamed namespace write the repeated pieces: a font list
 * that walks kScriptFonts, solid and gradient fills coloured with the phClr placeholder, and
 * circular gradient paths.
 */
#include "ThemeFileCreator.h"

#include "frame/parts/PartXml.h"

namespace nsDOCX {
namespace {

struct ScriptFont {
    const char* script;
    const char16_t* major;
    const char16_t* minor;  // null: same as major
};

// East Asian names are UTF-16 so they reach the file as UTF-8 whatever the
// system's code page; the Japanese and Korean names keep two trailing spaces.
constexpr ScriptFont kScriptFonts[] = {
    {"Jpan", u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF  ", nullptr},
    {"Hang", u"\uB9D1\uC740 \uACE0\uB515  ", nullptr},
    {"Hans", u"\u5B8B\u4F53", nullptr},
    {"Hant", u"\u65B0\u7D30\u660E\u9AD4", nullptr},
    {"Arab", u"Times New Roman", u"Arial"},
    {"Hebr", u"Times New Roman", u"Arial"},
    {"Thai", u"Angsana New", u"Cordia New"},
    {"Ethi", u"Nyala", nullptr},
    {"Beng", u"Vrinda", nullptr},
    {"Gujr", u"Shruti", nullptr},
    {"Khmr", u"MoolBoran", u"DaunPenh"},
    {"Knda", u"Tunga", nullptr},
    {"Guru", u"Raavi", nullptr},
    {"Cans", u"Euphemia", nullptr},
    {"Cher", u"Plantagenet Cherokee", nullptr},
    {"Yiii", u"Microsoft Yi Baiti", nullptr},
    {"Tibt", u"Microsoft Himalaya", nullptr},
    {"Thaa", u"MV Boli", nullptr},
    {"Deva", u"Mangal", nullptr},
    {"Telu", u"Gautami", nullptr},
    {"Taml", u"Latha", nullptr},
    {"Syrc", u"Estrangelo Edessa", nullptr},
    {"Orya", u"Kalinga", nullptr},
    {"Mlym", u"Kartika", nullptr},
    {"Laoo", u"DokChampa", nullptr},
    {"Sinh", u"Iskoola Pota", nullptr},
    {"Mong", u"Mongolian Baiti", nullptr},
    {"Viet", u"Times New Roman", u"Arial"},
    {"Uigh", u"Microsoft Uighur", nullptr},
};

// Latin gets the given typeface and East Asian and complex script get empty ones, then one a:font
// follows per kScriptFonts row in table order; the minor list uses the minor name when set and the
// major one otherwise, e.g. "Arab" gives Times New Roman in the major font and Arial in the minor.
void AddFont(TinyXMLNodeW& parent, const char* name, bool major, const char* latin) {
    TinyXMLNodeW* font = parent.Add(name);
    font->Add("a:latin")->Attr("typeface", latin);
    font->Add("a:ea")->Attr("typeface", "");
    font->Add("a:cs")->Attr("typeface", "");
    for (const auto& f : kScriptFonts) {
        const char16_t* typeface = major || !f.minor ? f.major : f.minor;
        // The UTF-16 name goes through the u16string Attr overload, which converts it to UTF-8.
        font->Add("a:font")->Attr("script", f.script)->Attr("typeface", std::u16string(typeface));
    }
}

// phClr is the DrawingML placeholder colour, replaced by the colour of whatever refers to the
// style.
void AddSchemeClr(TinyXMLNodeW& parent) { parent.Add("a:schemeClr")->Attr("val", "phClr"); }

void AddSolidFill(TinyXMLNodeW& parent) { AddSchemeClr(*parent.Add("a:solidFill")); }

// One gradient stop: a:schemeClr "phClr" with the given modifiers (null:
// absent).
struct Stop {
    // Positions and modifiers are in thousandths of a percent, so "35000" is 35% and "300000" is
    // 300%.
    const char* pos;
    const char* tint;
    const char* shade;
    const char* satMod;
};

// Returns the a:gradFill so the caller can append a:lin or a:path after a:gsLst, the order the
// schema wants; modifiers go out as tint, shade, satMod and are skipped when null.
TinyXMLNodeW* AddGradFill(TinyXMLNodeW& parent, std::initializer_list<Stop> stops) {
    TinyXMLNodeW* grad = parent.Add("a:gradFill")->Attr("rotWithShape", "1");
    TinyXMLNodeW* list = grad->Add("a:gsLst");
    for (const auto& s : stops) {
        TinyXMLNodeW* clr = list->Add("a:gs")->Attr("pos", s.pos)->Add("a:schemeClr")->Attr("val", "phClr");
        if (s.tint) clr->Add("a:tint")->Attr("val", s.tint);
        if (s.shade) clr->Add("a:shade")->Attr("val", s.shade);
        if (s.satMod) clr->Add("a:satMod")->Attr("val", s.satMod);
    }
    return grad;
}

void AddFillToRect(TinyXMLNodeW& grad, const char* l, const char* t, const char* r, const char* b) {
    grad.Add("a:path")
        ->Attr("path", "circle")
        ->Add("a:fillToRect")
        ->Attr("l", l)
        ->Attr("t", t)
        ->Attr("r", r)
        ->Attr("b", b);
}

}  // namespace

void CThemeFileCreator::AddClrScheme(TinyXMLNodeW& elements) {
    // dk1 and lt1 are system colours with a fixed lastClr; the rest are fixed sRGB values, and
    // a:hlink matches the Hyperlink style's colour in the styles part.
    TinyXMLNodeW* scheme = elements.Add("a:clrScheme")->Attr("name", "Office");
    scheme->Add("a:dk1")->Add("a:sysClr")->Attr("val", "windowText")->Attr("lastClr", "000000");
    scheme->Add("a:lt1")->Add("a:sysClr")->Attr("val", "window")->Attr("lastClr", "FFFFFF");
    const struct {
        const char* name;
        const char* val;
    } colours[] = {
        {"a:dk2", "1F497D"},     {"a:lt2", "EEECE1"},     {"a:accent1", "4F81BD"}, {"a:accent2", "C0504D"},
        {"a:accent3", "9BBB59"}, {"a:accent4", "8064A2"}, {"a:accent5", "4BACC6"}, {"a:accent6", "F79646"},
        {"a:hlink", "0000FF"},   {"a:folHlink", "800080"},
    };
    for (const auto& c : colours) scheme->Add(c.name)->Add("a:srgbClr")->Attr("val", c.val);
}

void CThemeFileCreator::AddFontScheme(TinyXMLNodeW& elements) {
    TinyXMLNodeW* scheme = elements.Add("a:fontScheme")->Attr("name", "Office");
    // The styles part refers to these by theme font names (minorHAnsi and the like), so Calibri is
    // the Latin font of body text.
    AddFont(*scheme, "a:majorFont", true, "Cambria");
    AddFont(*scheme, "a:minorFont", false, "Calibri");
}

void CThemeFileCreator::AddFillStyleLst(TinyXMLNodeW& scheme) {
    TinyXMLNodeW* list = scheme.Add("a:fillStyleLst");
    AddSolidFill(*list);
    // A solid fill and two vertical gradients; ang is in 60000ths of a degree, so 16200000 is 270
    // degrees. Only the first gradient is scaled.
    AddGradFill(*list, {{"0", "50000", nullptr, "300000"},
                        {"35000", "37000", nullptr, "300000"},
                        {"100000", "15000", nullptr, "350000"}})
        ->Add("a:lin")
        ->Attr("ang", "16200000")
        ->Attr("scaled", "1");
    AddGradFill(*list, {{"0", nullptr, "51000", "130000"},
                        {"80000", nullptr, "93000", "130000"},
                        {"100000", nullptr, "94000", "135000"}})
        ->Add("a:lin")
        ->Attr("ang", "16200000")
        ->Attr("scaled", "0");
}

void CThemeFileCreator::AddLnStyleLst(TinyXMLNodeW& scheme) {
    TinyXMLNodeW* list = scheme.Add("a:lnStyleLst");
    bool first = true;
    // Widths in EMU at 12700 per point: 0.75 pt, 2 pt and 3 pt; only the first line's colour
    // carries shade and satMod.
    for (const char* width : {"9525", "25400", "38100"}) {
        TinyXMLNodeW* ln =
            list->Add("a:ln")->Attr("w", width)->Attr("cap", "flat")->Attr("cmpd", "sng")->Attr("algn", "ctr");
        TinyXMLNodeW* clr = ln->Add("a:solidFill")->Add("a:schemeClr")->Attr("val", "phClr");
        if (first) {
            clr->Add("a:shade")->Attr("val", "95000");
            clr->Add("a:satMod")->Attr("val", "105000");
            first = false;
        }
        ln->Add("a:prstDash")->Attr("val", "solid");
    }
}

void CThemeFileCreator::AddEffectStyleLst(TinyXMLNodeW& scheme) {
    TinyXMLNodeW* list = scheme.Add("a:effectStyleLst");
    const struct {
        const char* dist;
        const char* alpha;
    } shadows[] = {{"20000", "38000"}, {"23000", "35000"}, {"23000", "35000"}};
    for (size_t i = 0; i < std::size(shadows); ++i) {
        TinyXMLNodeW* style = list->Add("a:effectStyle");
        style->Add("a:effectLst")
            ->Add("a:outerShdw")
            ->Attr("blurRad", "40000")
            ->Attr("dist", shadows[i].dist)
            ->Attr("dir", "5400000")
            ->Attr("rotWithShape", "0")
            ->Add("a:srgbClr")
            ->Attr("val", "000000")
            ->Add("a:alpha")
            ->Attr("val", shadows[i].alpha);
        // Only the last of the three styles (i = 2) goes on to get the 3-D scene and bevel; the
        // first two end after their shadow.
        if (i + 1 < std::size(shadows)) continue;
        TinyXMLNodeW* scene = style->Add("a:scene3d");
        scene->Add("a:camera")
            ->Attr("prst", "orthographicFront")
            ->Add("a:rot")
            ->Attr("lat", "0")
            ->Attr("lon", "0")
            ->Attr("rev", "0");
        scene->Add("a:lightRig")
            ->Attr("rig", "threePt")
            ->Attr("dir", "t")
            ->Add("a:rot")
            ->Attr("lat", "0")
            ->Attr("lon", "0")
            ->Attr("rev", "1200000");
        style->Add("a:sp3d")->Add("a:bevelT")->Attr("w", "63500")->Attr("h", "25400");
    }
}

void CThemeFileCreator::AddBgFillStyleLst(TinyXMLNodeW& scheme) {
    TinyXMLNodeW* list = scheme.Add("a:bgFillStyleLst");
    AddSolidFill(*list);
    // Two circular-path gradients follow the solid fill; fillToRect insets are in thousandths of a
    // percent, and the third's 50% on every side reduces to the centre of the shape.
    TinyXMLNodeW* second = AddGradFill(*list, {{"0", "40000", nullptr, "350000"},
                                               {"40000", "45000", "99000", "350000"},
                                               {"100000", nullptr, "20000", "255000"}});
    AddFillToRect(*second, "50000", "80000", "50000", "180000");
    TinyXMLNodeW* third =
        AddGradFill(*list, {{"0", "80000", nullptr, "300000"}, {"100000", nullptr, "30000", "200000"}});
    AddFillToRect(*third, "50000", "50000", "50000", "50000");
}

void CThemeFileCreator::AddFmtScheme(TinyXMLNodeW& elements) {
    // The four lists go in the order the schema requires for a:fmtScheme: fill, line, effect,
    // background fill.
    TinyXMLNodeW* scheme = elements.Add("a:fmtScheme")->Attr("name", "Office");
    AddFillStyleLst(*scheme);
    AddLnStyleLst(*scheme);
    AddEffectStyleLst(*scheme);
    AddBgFillStyleLst(*scheme);
}

void CThemeFileCreator::BuildContent(TiXmlDocument& doc) {
    TinyXMLNodeW* theme = AddPartRoot(doc, "a:theme");
    theme->Attr("xmlns:a", kDrawingNamespace)->Attr("name", "Office Theme");
    TinyXMLNodeW* elements = theme->Add("a:themeElements");
    AddClrScheme(*elements);
    AddFontScheme(*elements);
    AddFmtScheme(*elements);
    theme->Add("a:objectDefaults");
    theme->Add("a:extraClrSchemeLst");
}

}  // namespace nsDOCX
