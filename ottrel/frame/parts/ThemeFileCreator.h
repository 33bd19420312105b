// word/theme/theme1.xml: the Office colour, font and format scheme.
#pragma once

#include "frame/package/FileCreator.h"

namespace nsDOCX {

// Writes the theme part through BuildContent, which calls the static helpers in schema order; they
// keep no state, so each call builds a full theme from constants.
class CThemeFileCreator : public CFileCreator {
public:
    void BuildContent(TiXmlDocument& doc) override;

private:
    static void AddClrScheme(TinyXMLNodeW& elements);
    static void AddFontScheme(TinyXMLNodeW& elements);
    static void AddFmtScheme(TinyXMLNodeW& elements);
    static void AddFillStyleLst(TinyXMLNodeW& scheme);
    static void AddLnStyleLst(TinyXMLNodeW& scheme);
    static void AddEffectStyleLst(TinyXMLNodeW& scheme);
    static void AddBgFillStyleLst(TinyXMLNodeW& scheme);
};

}  // namespace nsDOCX
