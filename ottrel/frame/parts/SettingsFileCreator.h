// word/settings.xml: fixed document settings; the zoom is "fullPage" for
// documents with pages taller than 900 points.
#pragma once

#include "frame/package/FileCreator.h"

namespace nsDOCX {

class CSettingsFileCreator : public CFileCreator {
public:
    void BuildContent(TiXmlDocument& doc) override;

private:
    static void AddZoom(TinyXMLNodeW& settings);
    static void AddLayoutSettings(TinyXMLNodeW& settings);
    static void AddCompat(TinyXMLNodeW& settings);
    static void AddRsids(TinyXMLNodeW& settings);
    static void AddMathPr(TinyXMLNodeW& settings);
    static void AddClrSchemeMapping(TinyXMLNodeW& settings);
    static void AddShapeDefaults(TinyXMLNodeW& settings);
};

}  // namespace nsDOCX
