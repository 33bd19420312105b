// Children put into the order the WordprocessingML schema requires, for
// property elements that several writers fill piece by piece.
#pragma once

#include <string_view>
#include <vector>

#include "frame/xml/TinyXml.h"

namespace nsDOCX {

// Run properties (`w:rPr`) in the schema's order.
const std::vector<std::string_view>& RunPropertiesOrder();

// Reorders the element children of `parent` by their position in `order`
// (names not listed go last); children of equal rank keep their order.
void OrderChildren(TinyXMLNodeW* parent, const std::vector<std::string_view>& order);

inline void OrderRunProperties(TinyXMLNodeW* rPr) { OrderChildren(rPr, RunPropertiesOrder()); }

}  // namespace nsDOCX
