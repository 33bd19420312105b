// Stage "tables", ruled: horizontal and vertical rules (stroked lines, the
// edges of stroked rectangles, thin filled bars) snapped into grids. Each
// grid of at least two cells becomes a table: cells where the rules close
// them, merged regions where a rule is missing, row heights, a pen per side
// and cell shading. The characters inside leave the page's text for the
// cells, and the rules and shading leave its drawings: the table draws them.
#pragma once

#include <vector>

#include "layout/RawPage.h"

namespace engine {

struct TRuledTableSettings {
    bool enabled = true;
    // A rule is at most this thick (points); thicker fills are shading.
    float maxRuleThickness = 2.5f;
    // Rule ends and crossings meet within this distance (points).
    float snap = 2.0f;
    // A rule closes a cell side when it covers this share of it.
    float sideCover = 0.6f;
    // Rows and columns narrower than this (points) are folded into the next.
    float minCellSide = 3.0f;
    // A grid whose cell text has a gap wider than this (em) is no table: a
    // column rule is missing there (forms draw their boxes so).
    float maxCellGapEm = 3.0f;
};

struct TTablePen {
    bool present = false;
    float width = 0;
    uint32_t rgb = 0;
    bool dashed = false;
};

// One written cell: a region of grid cells, inclusive.
struct TTableRegion {
    int firstRow = 0, firstCol = 0, lastRow = 0, lastCol = 0;
    TTablePen left, top, right, bottom;
    uint32_t background = 0xFFFFFF;
    int fill = -1;  // the fill drawn as the background, while the table is built
    std::vector<TRawLine> lines;  // top to bottom
};

struct TRuledTable {
    std::vector<float> xs, ys;  // grid lines, ascending
    std::vector<TTableRegion> regions;
    uint32_t z = 0;
    TRawRect Box() const { return TRawRect{xs.front(), ys.front(), xs.back(), ys.back()}; }
};

// Finds the ruled tables of a page and moves their rules, shading and text
// out of `page` into them.
std::vector<TRuledTable> TakeRuledTables(TRawPage& page, const TRuledTableSettings& settings = {});

}  // namespace engine
