// word/styles.xml: document defaults, the latent style list and the five
// styles the body writer relies on (it refers by id only to
// "HyperlinkDefault").
#pragma once

#include <string>
#include <vector>

#include "frame/package/FileCreator.h"

namespace nsDOCX {

// One w:lsdException; a negative value means the attribute is absent.
struct CLatentStyle {
    std::string name;
    int semiHidden = -1;
    int uiPriority = -1;
    int unhideWhenUsed = -1;
    int qFormat = -1;
};

// The 137 latent styles in the order they are written.
const std::vector<CLatentStyle>& LatentStyles();

class CStylesFileCreator : public CFileCreator {
public:
    void BuildContent(TiXmlDocument& doc) override;

private:
    static void AddDocDefaults(TinyXMLNodeW& styles);
    static void AddLatentStyles(TinyXMLNodeW& styles);
    static void AddNormalStyle(TinyXMLNodeW& styles);
    static void AddDefaultParagraphFontStyle(TinyXMLNodeW& styles);
    static void AddTableNormalStyle(TinyXMLNodeW& styles);
    static void AddNoListStyle(TinyXMLNodeW& styles);
    static void AddHyperlinkStyle(TinyXMLNodeW& styles);
    // The heading styles of the levels the document's reflowing paragraphs
    // use, in the look of the first heading of each level.
    static void AddHeadingStyles(TinyXMLNodeW& styles);
};

}  // namespace nsDOCX
