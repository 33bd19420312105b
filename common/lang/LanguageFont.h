// The default font of a language file and the conversions of its attributes.
#pragma once

#include <QString>

// Font as the language file describes it; windows apply it with their own
// font class. Colours are the platform colour values (may name a system
// colour, high byte 0xFF).
struct TLanguageFont {
    int Charset = 1;  // DEFAULT_CHARSET
    QString Name;
    int Size = 9;
    int Color = 0;  // clWindowText resolved later; 0 = black
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

// Character-set identifier ("ANSI_CHARSET", "GB2312_CHARSET" ...) to its
// number; false for a name it does not know.
bool CharsetFromName(const QString& name, int& charset);

// A colour given as a number ("255", "$FF", "0xFF") or as a colour constant
// ("clRed", "clBtnFace"); false when it is neither.
bool ColorFromText(const QString& text, int& color);

// Applies a `Font` element's attributes as the language file states them.
class QDomElement;
void ApplyFontElement(const QDomElement& font, TLanguageFont& target);
