// The process-wide list of images waiting for the page visitor's Flush; the
// page visitor adds the floating JPEGs, the cell visitor every image in a
// table cell.
#pragma once

#include <vector>

#include "pagemodel/FmtData.h"

namespace nsDOCX {

std::vector<nsVHPDF::TFmtDataPtr>& PageImageList();

}  // namespace nsDOCX
