// Stage "arrange" (part of ordering): the flowing lines of a page, as
// MuPDF's blocks left them, into blocks of paragraph lines top to bottom.
// Lines of different blocks on one baseline (table cells, label and value,
// right-aligned numbers) become one line with pieces sorted by x, so a
// producer puts them on one output line. Text columns are found first and
// kept as separate flows: a column is read completely before the next.
#pragma once

#include <vector>

#include "layout/PageBuilder.h"

namespace engine {

// A flowing line with the index of the MuPDF block it came from.
struct TSourceLine {
    TTextLine line;
    int block = 0;
};

// A band of the page split by gutters into columns, left to right.
struct TColumnGroup {
    float y0 = 0, y1 = 0;
    std::vector<float> gutters;  // x of each gutter's middle, ascending
};

// The column groups of a page. Blocks are the lines' source blocks.
std::vector<TColumnGroup> FindColumnGroups(const std::vector<TSourceLine>& lines, float pageWidth,
                                           const TLayoutSettings& settings);

// Lines into blocks in reading order.
std::vector<TTextBlock> ArrangeLines(std::vector<TSourceLine> lines, float pageWidth,
                                     const TLayoutSettings& settings);

}  // namespace engine
