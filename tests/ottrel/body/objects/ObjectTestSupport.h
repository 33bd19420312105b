// Small helpers of the object writer tests: page-model builders, printing
// and golden-file comparison.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "frame/xml/TinyXml.h"
#include "pagemodel/FmtData.h"

namespace objects_test {

using namespace nsVHPDF;

inline TFmtBox Box(float x, float y, float w, float h, uint32_t z = 0) {
    TFmtBox b;
    b.x = x;
    b.y = y;
    b.width = w;
    b.height = h;
    b.zorder = z;
    return b;
}

inline TSmartPtr<TFmtText> Text(const std::u16string& s, TFmtBox box, float size = 12) {
    TSmartPtr<TFmtText> t(new TFmtText);
    t->text = s;
    t->box = box;
    TSmartPtr<TFmtTextAttr> a(new TFmtTextAttr);
    a->fontName = u"Arial";
    a->size = size;
    t->attr = a;
    return t;
}

inline TSmartPtr<TFmtElemNode> Element(int32_t type, TFmtBox box, std::vector<TFmtDataPtr> children = {}) {
    TSmartPtr<TFmtElemNode> e(new TFmtElemNode);
    e->elementType = type;
    e->box = box;
    e->children = std::move(children);
    return e;
}

inline TFmtPenPtr Pen(uint8_t enabled, uint32_t dash, uint32_t width, TFmtRGB color) {
    TFmtPenPtr p(new TFmtPen);
    p->enabled = enabled;
    p->dashStyle = dash;
    p->width = width;
    p->color = color;
    return p;
}

// Text of a file below the test data folder.
inline std::string ReadTestFile(const std::string& relative) {
    std::ifstream in(std::string(DOKUMO_TEST_DATA) + "/" + relative, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Compares with a golden file of tests/ottrel/body/objects/golden; on a
// difference the message shows both texts from the first differing line.
// DOKUMO_UPDATE_GOLDEN=1 rewrites the file instead.
inline ::testing::AssertionResult MatchesGolden(const std::string& actual, const std::string& name) {
    std::string path = std::string(DOKUMO_TEST_DATA) + "/body/objects/golden/" + name;
    if (const char* update = std::getenv("DOKUMO_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << actual;
        return ::testing::AssertionSuccess();
    }
    std::string expected = ReadTestFile("body/objects/golden/" + name);
    if (expected == actual) return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    size_t lineStart = expected.rfind('\n', at == 0 ? 0 : at - 1);
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
    return ::testing::AssertionFailure() << name << " differs at byte " << at << "\nexpected from there:\n"
                                         << expected.substr(lineStart, 400) << "\nactual from there:\n"
                                         << actual.substr(lineStart, 400);
}

// Children of an element printed one after another.
inline std::string PrintChildren(const TiXmlNode& parent) {
    std::string out;
    for (const TiXmlNode* c = parent.FirstChild(); c; c = c->NextSibling()) out += nsDOCX::PrintNode(*c, 0) + "\n";
    return out;
}

}  // namespace objects_test
