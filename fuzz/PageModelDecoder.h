// Turns fuzz bytes into page models for a producer: pages holding columns,
// paragraphs, blocks, text pieces (any UTF-16, fonts, sizes, styles,
// links), tables (ragged rows, merge records anywhere), images of every
// kind with arbitrary bytes, and drawn paths. Numbers stay finite; sizes,
// places and counts may be zero, negative or out of proportion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pagemodel/FmtData.h"

namespace fuzz {

// One to three pages; never empty.
std::vector<nsVHPDF::TSmartPtr<nsVHPDF::TFmtPage>> DecodePages(const uint8_t* data, size_t size);

}  // namespace fuzz
