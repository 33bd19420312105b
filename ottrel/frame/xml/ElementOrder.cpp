/*
 * Reorders an element's children to a schema order given as a list of names; RunPropertiesOrder
 * supplies the w:rPr list, built once on first use. OrderChildren leaves a parent that is already
 * in order untouched and otherwise rebuilds its child list from clones.
 */
#include "frame/xml/ElementOrder.h"

#include <algorithm>

namespace nsDOCX {

const std::vector<std::string_view>& RunPropertiesOrder() {
    static const std::vector<std::string_view> order{
        "w:rStyle", "w:rFonts",  "w:b",        "w:bCs",      "w:i",         "w:iCs",      "w:caps",
        "w:smallCaps", "w:strike", "w:dstrike", "w:outline",  "w:shadow",    "w:emboss",   "w:imprint",
        "w:noProof", "w:snapToGrid", "w:vanish", "w:webHidden", "w:color",    "w:spacing",  "w:w",
        "w:kern",    "w:position", "w:sz",       "w:szCs",     "w:highlight", "w:u",        "w:effect",
        "w:bdr",     "w:shd",      "w:fitText",  "w:vertAlign", "w:rtl",      "w:cs",       "w:em",
        "w:lang",    "w:eastAsianLayout", "w:specVanish", "w:oMath", "w:rPrChange"};
    return order;
}

void OrderChildren(TinyXMLNodeW* parent, const std::vector<std::string_view>& order) {
    // Rank is the name's index in order; a name not listed ranks order.size() and sorts last.
    auto rank = [&order](const TiXmlNode* n) {
        const auto it = std::find(order.begin(), order.end(), std::string_view(n->Value()));
        return it - order.begin();
    };
    std::vector<TiXmlNode*> children;
    bool sorted = true;
    for (TiXmlNode* c = parent->FirstChild(); c; c = c->NextSibling()) {
        // One pass compares each child with the one before it; e.g. w:b after w:sz (rank 2 after
        // 23) marks the list unsorted.
        if (!children.empty() && rank(c) < rank(children.back())) sorted = false;
        children.push_back(c);
    }
    if (sorted) return;
    // TinyXML cannot unlink a child without deleting it: link clones in the
    // new order, then drop the originals.
    std::stable_sort(children.begin(), children.end(),
                     [&](const TiXmlNode* a, const TiXmlNode* b) { return rank(a) < rank(b); });
    std::vector<TiXmlNode*> clones;
    for (const TiXmlNode* c : children) clones.push_back(c->Clone());
    // Every clone is taken before Clear, which deletes the originals that the children pointers
    // refer to.
    parent->Clear();
    for (TiXmlNode* c : clones) parent->LinkEndChild(c);
}

}  // namespace nsDOCX
