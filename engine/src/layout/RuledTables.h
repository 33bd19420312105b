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

// Parts the other table finders share.

// A horizontal or vertical rule: a stroked segment, a stroked rectangle's
// edge or a thin filled bar.
struct TPageRule {
    bool horizontal = true;
    float at = 0;  // y of a horizontal rule, x of a vertical one
    float from = 0, to = 0;
    TTablePen pen;
    int path = -1;  // index into TRawPage::paths
};

// The page's rules; `pure[i]` tells whether path i is made of rules only
// (and may leave the page when a table draws it).
std::vector<TPageRule> FindPageRules(const TRawPage& page, const TRuledTableSettings& settings,
                                     std::vector<bool>& pure);

// Drops the paths a table took over (`taken[i]` for path i).
void RemovePaths(TRawPage& page, const std::vector<bool>& taken);

// Moves the characters inside the table's box into its regions, one new
// line per region and source line; lines side by side in a cell become one.
void MoveTextIntoTable(TRawPage& page, TRuledTable& table);

// Whether the text moved into a table reads as one: rows and columns, no
// turned text, no cell line with a gap of several em.
bool ReadsAsTable(const TRuledTable& table, const TRuledTableSettings& settings);

// Text left beside a table in the band of its rows: readers wrap such text
// around a positioned table and move it.
bool HasTextBeside(const TRawPage& page, const TRuledTable& table);

}  // namespace engine
