/*
 * Turns one text piece of the page model into WordprocessingML runs. Create either hands a
 * non-zero mode to a single static text-box writer, or sends the piece through WriteTextPiece to a
 * hyperlink, a plain run or an enclosed-character field. A plain run takes its properties from
 * WriteRunProperties and is then fitted to its box width. It does this by character spacing
 * measured with font metrics, or by a width scale when the spacing needed is too large. Baseline
 * shift reads the context's line box, and bold narrowing reads its dot-leader flag. Each plain run
 * leaves its box in the context as the previous run box.
 */
#include "body/text/TextCreator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "body/text/ParagraphLayout.h"
#include "fonts/FontMetrics.h"
#include "frame/package/Records.h"
#include "frame/xml/ElementOrder.h"
#include "frame/xml/Units.h"

#include "body/objects/TextBoxCreator.h"

namespace nsDOCX {
namespace {

using nsVHPDF::TFmtText;
using nsVHPDF::TFmtTextAttr;

// The page length caps font sizes and baseline shifts. The scale bounds decide when a computed
// width scale is written, and when it is replaced by 1.
constexpr double kMaxPageLength = 1584;  // points; also bounds a baseline shift
constexpr double kMinScale = 0.1, kMaxScale = 6;
constexpr int kMaxCharacterSpacing = 31680;  // twips, what a reader accepts

// The attributes of a piece, or defaults for a piece without any.
const TFmtTextAttr& AttrOf(const TFmtText& piece) {
    // A shared default record, so a piece without attributes still yields a reference that
    // outlives the call.
    static const TFmtTextAttr defaults;
    return piece.attr ? *piece.attr : defaults;
}

// Font size in points fit for arithmetic: NaN and negatives become 0, huge
// sizes are held at the largest page.
double SizeOf(const TFmtText& piece) {
    const double s = AttrOf(piece).size;
    // The negated test also catches NaN, which compares false; for example, a size of 2000 becomes
    // 1584.
    if (!(s > 0)) return 0;
    return std::min(s, kMaxPageLength);
}

bool IsBold(int32_t style) { return style == 1 || style == 3; }
bool IsItalic(int32_t style) { return style == 2 || style == 3; }

// Baseline shift in whole half-points against the line box.
int32_t BaselineShift(const TFmtText& piece) {
    const CTextLayoutContext& context = CTextLayoutContext::Instance();
    // Differences of at most one point, and non-finite ones, count as no shift: d = 0.8 gives 0,
    // while d = 3 is clamped to ±1584 and passed to HalfPoints.
    const double d = static_cast<double>(context.lineBox.bottom()) - piece.box.bottom();
    if (!std::isfinite(d) || std::fabs(d) <= 1) return 0;
    return HalfPoints(std::clamp(d, -kMaxPageLength, kMaxPageLength));
}

std::string HexColor(const nsVHPDF::TFmtRGB& c) { return ColorHex(c.r, c.g, c.b); }

// Link target as written into the registry: quotes and square brackets
// escaped so the relationship target stays one attribute value and URI.
std::string LinkTarget(const std::u16string& target) {
    // Escapes byte by byte on the UTF-8 form, so a"b becomes a%22b. Every other byte, including
    // those of multi-byte sequences, passes unchanged.
    std::string out;
    for (char c : Utf16ToUtf8(target)) {
        if (c == '"')
            out += "%22";
        else if (c == '[')
            out += "%5b";
        else if (c == ']')
            out += "%5d";
        else
            out += c;
    }
    return out;
}

int32_t RelationshipKind(uint32_t linkType) {
    switch (linkType) {
    case nsVHPDF::kLinkWeb:
        return kRelLinkWeb;
    case nsVHPDF::kLinkFile:
        return kRelLinkFileOrRelative;
    case nsVHPDF::kLinkMail:
        return kRelLinkMail;
    default:
        // Any other link type is registered as a local file, and WriteHyperlink writes it as an
        // anchor.
        return kRelLinkLocalFile;
    }
}

// Enclosure character of an enclosed-character kind.
const char* EnclosureOf(uint32_t kind) {
    // Kinds 1 to 4 each pick an enclosure character. Any other kind gives null, and
    // WriteEnclosedCharacters then writes nothing and returns false.
    switch (kind) {
    case 1:
        return "\u25CB";
    case 2:
        return "\u25A1";
    case 3:
        return "\u25B3";
    case 4:
        return "\u25C7";
    default:
        return nullptr;
    }
}

// Field instructions keep their spaces as spaces: a no-break space would
// not separate the field's switches.
void AppendInstruction(TinyXMLNodeW* run, const std::string& utf8) {
    run->Add("w:instrText")->LinkEndChild(new TiXmlText(utf8.c_str()));
}

TinyXMLNodeW* Child(TinyXMLNodeW* parent, const char* name) {
    // Used to reuse elements that WriteRunProperties may already have written; null when there is
    // none.
    return static_cast<TinyXMLNodeW*>(parent->FirstChildElement(name));
}

}  // namespace

int RotationAngle(const nsVHPDF::TFmtBox& box) {
    const auto& m = box.m;
    constexpr double eps = 0.00001;
    // Transforms with a projective column are not plain rotations. After that, sx and sy are the
    // lengths of the first two rows, the cosine is m[0][0]/sx, and the sign of s picks acos or 360
    // minus it. For m = [[0,1],[-1,0]]: sx = sy = 1, c = 0, s = 1, giving 90 degrees. The cast
    // truncates, so 359.9 gives 359 and exactly 2π gives 0.
    if (std::fabs(m[0][2]) > eps || std::fabs(m[1][2]) > eps || std::fabs(m[2][2] - 1) > eps) return 0;
    const double sx = std::sqrt(double(m[0][0]) * m[0][0] + double(m[0][1]) * m[0][1]);
    const double sy = std::sqrt(double(m[1][0]) * m[1][0] + double(m[1][1]) * m[1][1]);
    if (!(sx > 0) || !(sy > 0) || !std::isfinite(sx) || !std::isfinite(sy)) return 0;
    const double c = m[0][0] / sx, s = m[0][1] / sy;
    if (!(c >= -1 && c <= 1) || !(s >= -1 && s <= 1)) return 0;
    const double angle = s >= 0 ? std::acos(c) : 2 * M_PI - std::acos(c);
    return static_cast<int>(angle * 180 / M_PI) % 360;
}

std::u16string RunFace(const TFmtText& piece) {
    std::u16string face = AttrOf(piece).EffectiveFontName();
    // One face name is swapped for another before any fallback.
    if (face == u"仿宋_GB2312") face = u"华文仿宋";
    if (!IsLatinOnly(piece.text)) {
        const bool fallback = CSharedDocument::Instance().fontFallback;
        int cls = kScriptNone;
        // Text that is not Latin-only takes its script's fallback face in two cases: when the
        // document asks for fallback, or when the face is not the default UI font and lacks glyphs
        // for the text. ClassifyScript must also succeed, or the face stays as it is.
        if ((fallback || (face != DefaultUiFontName() && !FaceCoversText(face, piece.text))) &&
            ClassifyScript(piece.text, &cls))
            face = ChooseFallbackFont(cls);
    }
    return face;
}

void WriteRunFonts(TinyXMLNodeW* rPr, const TFmtText& piece) {
    const std::u16string face = RunFace(piece);
    int cls = kScriptNone;
    // Classified again only to decide on eastAsia; ascii, hAnsi and cs always get the face.
    const bool singleScript = ClassifyScript(piece.text, &cls);
    TinyXMLNodeW* fonts = rPr->Add("w:rFonts")->Attr("w:ascii", face);
    if (singleScript) fonts->Attr("w:eastAsia", face);
    fonts->Attr("w:hAnsi", face)->Attr("w:cs", face);
}

void WriteStyleElements(TinyXMLNodeW* rPr, int32_t style) {
    // Inside a bold-styled heading, a run without the bold flag writes bold off explicitly.
    if (!(style & nsVHPDF::kStyleBold) && CTextLayoutContext::Instance().boldStyled)
        rPr->Add("w:b")->Attr("w:val", "0");
    if (style > 0) {
        if (style & nsVHPDF::kStyleBold) rPr->Add("w:b");
        if (style & nsVHPDF::kStyleItalic) rPr->Add("w:i");
        if (style & nsVHPDF::kStyleStrike) rPr->Add("w:strike");
    }
    // Underline is written for every style, as none when the flag is clear.
    rPr->Add("w:u")->Attr("w:val", (style & nsVHPDF::kStyleUnderline) ? "single" : "none");
}

void WriteColor(TinyXMLNodeW* rPr, const TFmtTextAttr& attr) { rPr->Add("w:color")->Attr("w:val", HexColor(attr.color)); }

void WriteShading(TinyXMLNodeW* rPr, const TFmtText& piece) {
    if (!piece.brush || !piece.brush->enabled) return;
    rPr->Add("w:shd")->Attr("w:val", "clear")->Attr("w:color", "auto")->Attr("w:fill", HexColor(piece.brush->color));
}

void WriteRunProperties(TinyXMLNodeW* rPr, const TFmtText& piece) {
    const TFmtTextAttr& attr = AttrOf(piece);
    const bool rotated = RotationAngle(piece.box) != 0;
    const bool spacesOnly = IsAllSpaces(piece.text);
    WriteRunFonts(rPr, piece);
    WriteStyleElements(rPr, attr.style);
    rPr->Add("w:sz")->Attr("w:val", std::to_string(HalfPoints(SizeOf(piece))));
    // Rotated and all-space pieces get no w:position.
    if (!rotated && !spacesOnly) rPr->Add("w:position")->Attr("w:val", std::to_string(BaselineShift(piece)));
    WriteColor(rPr, attr);
    WriteShading(rPr, piece);

    const auto& m = piece.box.m;
    // Horizontal-to-vertical ratio of the transform, from the off-diagonal terms when rotated and
    // from the diagonal otherwise; for example, m[0][0] = 9 and m[1][1] = 10 give 0.9.
    double r = rotated ? std::fabs(double(m[0][1]) / m[1][0]) : std::fabs(double(m[0][0]) / m[1][1]);
    // Bold non-space text is narrowed further: 0.9 becomes 0.855, or 0.72 inside a dot leader.
    if (!spacesOnly && (attr.style & nsVHPDF::kStyleBold)) r *= CTextLayoutContext::Instance().dotLeader ? 0.8 : 0.95;
    // Written only between 0.1 and 6 and outside 0.99 to 1.01, as rounded percent; 0.855 writes
    // 86.
    if (r >= kMinScale && r <= kMaxScale && (r < 0.99 || r > 1.01))
        rPr->Add("w:w")->Attr("w:val", std::to_string(std::lround(r * 100)));
    OrderRunProperties(rPr);
}

bool WritePlainRun(const TFmtText& piece, TinyXMLNodeW* target) {
    CTextLayoutContext& context = CTextLayoutContext::Instance();
    const TFmtTextAttr& attr = AttrOf(piece);
    const bool rotated = RotationAngle(piece.box) != 0;
    // The gap to the previous run is not noted on that run: the language
    // has no attribute for it, and character spacing already fits each run.

    TinyXMLNodeW* run = target->Add("w:r");
    TinyXMLNodeW* rPr = run->Add("w:rPr");
    WriteRunProperties(rPr, piece);
    rPr->Add("w:noProof")->Attr("w:val", "true");
    if (attr.rightToLeft) {
        // Right-to-left scripts take the complex-script size and style.
        rPr->Add("w:rtl");
        if (attr.style & nsVHPDF::kStyleBold) rPr->Add("w:bCs");
        if (attr.style & nsVHPDF::kStyleItalic) rPr->Add("w:iCs");
        rPr->Add("w:szCs")->Attr("w:val", std::to_string(HalfPoints(SizeOf(piece))));
    }
    TinyXMLNodeW* spacing = Child(rPr, "w:spacing");
    // Reuses an existing w:spacing, or starts one at 0; its value is set below.
    if (!spacing) spacing = rPr->Add("w:spacing")->Attr("w:val", "0");

    double scale = 1;
    TinyXMLNodeW* widthScale = Child(rPr, "w:w");
    // The scale WriteRunProperties wrote is read back as a factor, so "86" gives 0.86, and a
    // missing or unparsable value counts as 100. With no scale element, one holding 100 is added
    // so it can be overwritten below.
    if (widthScale) {
        const char* val = widthScale->Attribute("w:val");
        char* end = nullptr;
        long h = val ? std::strtol(val, &end, 10) : 0;
        if (!val || end == val) h = 100;
        scale = h * 0.01;
    } else {
        widthScale = rPr->Add("w:w")->Attr("w:val", "100");
    }

    double spacingTwips = 0;
    const size_t n = piece.text.size();
    if (!rotated && n > 0) {
        const double size = SizeOf(piece);
        // Measured at the size written, in whole half-points.
        const double measuringSize = HalfPoints(size) / 2.0;
        const double measured = MeasureTextWidth(RunFace(piece), static_cast<float>(measuringSize),
                                                 IsBold(attr.style), IsItalic(attr.style), piece.text);
        const double boxWidth = piece.box.width;
        // The box-width surplus is spread per character in twips, less one, then truncated. For a
        // 50 pt box measured at 45 pt with 10 characters: trunc(20 × 5 / 10 − 1) = 9.
        spacingTwips = std::trunc(20 * (boxWidth - measured) / static_cast<double>(n) - 1);
        // Spacing that is not finite or exceeds 2.4 × (size + 0.25) twips (24.6 at 10 pt) switches
        // to scaling by box/measured, and spacing goes to 0. A zero measured width lands here too,
        // and its infinite or NaN scale is reset to 1 below.
        if (!std::isfinite(spacingTwips) || std::fabs(spacingTwips) > 2.4 * (size + 0.25)) {
            scale = (boxWidth / measured) * scale;
            spacingTwips = 0;
        }
    }
    // NaN fails the range test as well and falls back to 1.
    if (!(scale >= kMinScale && scale <= kMaxScale)) scale = 1;
    spacingTwips = std::clamp(spacingTwips, double(-kMaxCharacterSpacing), double(kMaxCharacterSpacing));

    spacing->Attr("w:val", std::to_string(static_cast<int>(spacingTwips)));
    // Whole percents, rounded down: a run rounded wider than its place may
    // wrap a line that filled the page's width.
    widthScale->Attr("w:val", std::to_string(static_cast<long>(std::floor(scale * 100 + 1e-3))));
    OrderRunProperties(rPr);
    // Reflowing paragraphs keep their spaces verbatim with xml:space preserve.
    if (context.realSpaces)
        run->Add("w:t")->Attr("xml:space", "preserve")->PlainText(piece.text);
    else
        run->Add("w:t")->Text(piece.text);
    // The next run reads this box; CLineBoxKeeper restores it around anchored objects.
    context.previousRunBox = piece.box;
    return true;
}

bool WriteEnclosedCharacters(const TFmtText& piece, TinyXMLNodeW* target) {
    const char* enclosure = EnclosureOf(piece.textKind);
    if (!enclosure) return false;
    const TFmtTextAttr& attr = AttrOf(piece);
    // The property set is built once on a stack node and cloned into each run that takes it.
    TinyXMLNodeW properties("w:rPr");
    WriteRunFonts(&properties, piece);
    WriteStyleElements(&properties, attr.style);
    properties.Add("w:sz")->Attr("w:val", std::to_string(HalfPoints(SizeOf(piece))));
    // Colour is written only when marked set, unlike plain runs.
    if (attr.colorSet) WriteColor(&properties, attr);
    WriteShading(&properties, piece);
    OrderRunProperties(&properties);

    auto run = [&](bool withProperties) {
        TinyXMLNodeW* r = target->Add("w:r");
        if (withProperties) r->LinkEndChild(properties.Clone());
        return r;
    };
    // Field order: begin, an empty preserved instruction, the eq prefix, the enclosure character,
    // the text run, end.
    run(true)->Add("w:fldChar")->Attr("w:fldCharType", "begin");
    run(false)->Add("w:instrText")->Attr("xml:space", "preserve");
    AppendInstruction(run(true), "eq \\o\\ac(");
    AppendInstruction(run(true), enclosure);
    TinyXMLNodeW* last = target->Add("w:r")->Attr("w:rsidRPr", "00C75307");
    auto* lastProperties = static_cast<TinyXMLNodeW*>(properties.Clone());
    // Only the run holding the enclosed text carries the baseline shift.
    lastProperties->Add("w:position")->Attr("w:val", std::to_string(BaselineShift(piece)));
    OrderRunProperties(lastProperties);
    last->LinkEndChild(lastProperties);
    AppendInstruction(last, "," + Utf16ToUtf8(piece.text) + ")");
    run(false)->Add("w:fldChar")->Attr("w:fldCharType", "end");
    return true;
}

bool WriteHyperlink(const TFmtText& piece, TinyXMLNodeW* target) {
    // Requires a non-null link, which WriteTextPiece checks first.
    const nsVHPDF::TFmtLinkAttr& link = *piece.link;
    const std::string text = LinkTarget(link.target);
    const std::string id = CRelationshipRegistry::Instance().Add(RelationshipKind(link.linkType), text);
    // Link types other than web, file and mail become in-document anchors named by the escaped
    // target.
    const bool anchor = link.linkType != nsVHPDF::kLinkWeb && link.linkType != nsVHPDF::kLinkFile &&
                        link.linkType != nsVHPDF::kLinkMail;

    // A lead run with fixed font, colour and size and no text precedes the hyperlink element.
    TinyXMLNodeW* lead = target->Add("w:r")->Add("w:rPr");
    lead->Add("w:rFonts")->Attr("w:ascii", "Calibri")->Attr("w:hAnsi", "Calibri")->Attr("w:cs", "Calibri");
    lead->Add("w:color")->Attr("w:val", "0000FF");
    lead->Add("w:sz")->Attr("w:val", "21");
    lead->Add("w:szCs")->Attr("w:val", "21");

    auto* hyperlink = new TinyXMLNodeW("w:hyperlink");
    if (anchor)
        hyperlink->Attr("w:anchor", text);
    else
        hyperlink->Attr("r:id", id);
    hyperlink->Attr("w:history", "1");
    // The hyperlink is attached even when the inner writer returns false.
    const bool ok = piece.textKind == 0 ? WritePlainRun(piece, hyperlink) : WriteEnclosedCharacters(piece, hyperlink);
    // The first inner run gets the HyperlinkDefault style as its first property, and w:rPr is
    // created at the front of that run if it is missing.
    if (auto* firstRun = static_cast<TinyXMLNodeW*>(hyperlink->FirstChildElement("w:r"))) {
        TiXmlElement* rPr = firstRun->FirstChildElement("w:rPr");
        if (!rPr) {
            rPr = firstRun->FirstChild()
                      ? static_cast<TiXmlElement*>(firstRun->InsertBeforeChild(firstRun->FirstChild(), TinyXMLNodeW("w:rPr")))
                      : firstRun->Add("w:rPr");
        }
        auto style = TinyXMLNodeW("w:rStyle");
        style.Attr("w:val", "HyperlinkDefault");
        if (!rPr) {
            // nothing to style
        } else if (rPr->FirstChild())
            rPr->InsertBeforeChild(rPr->FirstChild(), style);
        else
            rPr->InsertEndChild(style);
    }
    target->LinkEndChild(hyperlink);
    return ok;
}

bool WriteTextPiece(const TFmtText& piece, TinyXMLNodeW* target) {
    if (piece.link) return WriteHyperlink(piece, target);
    if (piece.textKind == 0) return WritePlainRun(piece, target);
    return WriteEnclosedCharacters(piece, target);
}

bool CTextCreator::Create(const nsVHPDF::TFmtDataPtr& node, int* mode, TinyXMLNodeW* target) {
    // The mode is stored before the null checks, so even a failing call updates it.
    m_mode = mode ? *mode : 0;
    if (!node || !target) return false;
    if (m_mode != 0) {
        static CTextBoxCreator textBoxes;
        // The mode pointer is passed through unchanged.
        return textBoxes.Create(node, mode, target);
    }
    const TFmtText* piece = AsText(node);
    // Non-text children of a paragraph give false.
    if (!piece) return false;
    return WriteTextPiece(*piece, target);
}

}  // namespace nsDOCX
