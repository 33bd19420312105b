/*
 * Turns the textual attributes of a language file's Font element into a TLanguageFont. Charset and
 * colour names are resolved through two name tables by a shared case-insensitive search; colours
 * accept a number first and a constant name second. ApplyFontElement only touches fields whose
 * attribute is present and parses, so the struct's defaults or earlier values survive anything
 * missing or unreadable.
 */
#include "lang/LanguageFont.h"

#include "lang/IntegerText.h"

#include <QDomElement>


namespace {

struct NamedValue {
    const char* name;
    int value;
};

// Charset names and numbers searched by CharsetFromName.
constexpr NamedValue kCharsets[] = {
    {"ANSI_CHARSET", 0},        {"DEFAULT_CHARSET", 1},     {"SYMBOL_CHARSET", 2},
    {"MAC_CHARSET", 77},        {"SHIFTJIS_CHARSET", 128},  {"HANGEUL_CHARSET", 129},
    {"JOHAB_CHARSET", 130},     {"GB2312_CHARSET", 134},    {"CHINESEBIG5_CHARSET", 136},
    {"GREEK_CHARSET", 161},     {"TURKISH_CHARSET", 162},   {"VIETNAMESE_CHARSET", 163},
    {"HEBREW_CHARSET", 177},    {"ARABIC_CHARSET", 178},    {"BALTIC_CHARSET", 186},
    {"RUSSIAN_CHARSET", 204},   {"THAI_CHARSET", 222},      {"EASTEUROPE_CHARSET", 238},
    {"OEM_CHARSET", 255},
};

// Entries OR'ed with this below share the high byte 0xFF that the header says marks a system
// colour.
constexpr int kSystemColor = static_cast<int>(0xFF000000u);

constexpr NamedValue kColors[] = {
    {"clBlack", 0x000000},       {"clMaroon", 0x000080},      {"clGreen", 0x008000},
    {"clOlive", 0x008080},       {"clNavy", 0x800000},        {"clPurple", 0x800080},
    {"clTeal", 0x808000},        {"clGray", 0x808080},        {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},         {"clLime", 0x00FF00},        {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},        {"clFuchsia", 0xFF00FF},     {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},       {"clMoneyGreen", 0xC0DCC0},  {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},       {"clMedGray", 0xA4A0A0},     {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
    {"clScrollBar", kSystemColor | 0},        {"clBackground", kSystemColor | 1},
    {"clActiveCaption", kSystemColor | 2},    {"clInactiveCaption", kSystemColor | 3},
    {"clMenu", kSystemColor | 4},             {"clWindow", kSystemColor | 5},
    {"clWindowFrame", kSystemColor | 6},      {"clMenuText", kSystemColor | 7},
    {"clWindowText", kSystemColor | 8},       {"clCaptionText", kSystemColor | 9},
    {"clActiveBorder", kSystemColor | 10},    {"clInactiveBorder", kSystemColor | 11},
    {"clAppWorkSpace", kSystemColor | 12},    {"clHighlight", kSystemColor | 13},
    {"clHighlightText", kSystemColor | 14},   {"clBtnFace", kSystemColor | 15},
    {"clBtnShadow", kSystemColor | 16},       {"clGrayText", kSystemColor | 17},
    {"clBtnText", kSystemColor | 18},         {"clInactiveCaptionText", kSystemColor | 19},
    {"clBtnHighlight", kSystemColor | 20},    {"cl3DDkShadow", kSystemColor | 21},
    {"cl3DLight", kSystemColor | 22},         {"clInfoText", kSystemColor | 23},
    {"clInfoBk", kSystemColor | 24},          {"clHotLight", kSystemColor | 26},
};

// Linear search ignoring letter case; the first matching entry wins, and on no match `value` is
// left untouched.
template <size_t N>
bool Find(const NamedValue (&table)[N], const QString& name, int& value) {
    for (const NamedValue& entry : table) {
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) {
            value = entry.value;
            return true;
        }
    }
    return false;
}

}  // namespace

bool CharsetFromName(const QString& name, int& charset) {
    return Find(kCharsets, name.trimmed(), charset);
}

bool ColorFromText(const QString& text, int& color) {
    // The number form is tried first, so "255" or "$FF" is taken as a number; ParseIntegerText
    // trims the text itself.
    if (ParseIntegerText(text, color)) return true;
    // Names are trimmed too, so " clRed " gives 0x0000FF.
    return Find(kColors, text.trimmed(), color);
}

// A null element, such as the Font of a missing Default, has no attributes, so the target is left
// unchanged.
void ApplyFontElement(const QDomElement& font, TLanguageFont& target) {
    if (font.hasAttribute(QStringLiteral("Charset"))) {
        // An unknown name keeps the current charset. Text is UTF-8 here, so
        // no code-page substitution is needed for non-ANSI charsets.
        int charset = 0;
        if (CharsetFromName(font.attribute(QStringLiteral("Charset")), charset)) target.Charset = charset;
    }
    if (font.hasAttribute(QStringLiteral("Name"))) target.Name = font.attribute(QStringLiteral("Name"));
    if (font.hasAttribute(QStringLiteral("Size"))) {
        bool ok = false;
        // Only a plain decimal is accepted; "9.5" fails and the previous size stays.
        int size = font.attribute(QStringLiteral("Size")).trimmed().toInt(&ok);
        if (ok) target.Size = size;
    }
    if (font.hasAttribute(QStringLiteral("Color"))) {
        int color = 0;
        if (ColorFromText(font.attribute(QStringLiteral("Color")), color)) target.Color = color;
    }
    // Any Style attribute rewrites all four flags: the tests are lowercase substring matches, so
    // "fsBold,fsItalic" sets Bold and Italic and clears the other two, and an empty Style clears
    // all four.
    if (font.hasAttribute(QStringLiteral("Style"))) {
        const QString style = font.attribute(QStringLiteral("Style")).toLower();
        target.Bold = style.contains(QLatin1String("bold"));
        target.Italic = style.contains(QLatin1String("italic"));
        target.Underline = style.contains(QLatin1String("underline"));
        target.StrikeOut = style.contains(QLatin1String("strikeout"));
    }
}
