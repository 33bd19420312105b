// Stage "tables", without a grid: text set in aligned columns becomes a
// table too.
//   rule-only - horizontal rules of one width above, between and below rows
//               of text in columns, and no vertical rule (the typeset style
//               of papers and reports): the rules become the rows' pens;
//   unruled   - at least `minUnruledRows` consecutive rows of text in at
//               least two columns, each row on one baseline, each column's
//               pieces sharing a left edge, right edge or centre: pens off.
// Columns are the gaps no row's text crosses. Prose (a column of wrapped
// sentences: a two-column page; without rules, any sentence) and code are no
// table, nor is one with text beside it near its rows or a picture under it.
#pragma once

#include <vector>

#include "layout/RawPage.h"
#include "layout/RuledTables.h"

namespace engine {

struct TAlignedTableSettings {
    bool ruleOnly = true;
    bool unruled = true;
    // Smallest gap between two columns, em of the text: under rules, and
    // without them (where only the gap tells a column from a word space).
    float ruleOnlyGapEm = 0.7f;
    float unruledGapEm = 1.5f;
    int minUnruledRows = 3;
    // Rules of one table start and end within this distance (points).
    float ruleEndSnap = 3.0f;
    // Rows of one table are at most this many line heights apart.
    float maxRowGapLines = 1.5f;
    // A column is aligned when this share of its pieces shares an edge or
    // centre within `alignTolerance` points.
    float alignedShare = 0.75f;
    float alignTolerance = 1.5f;
    // A piece with this many word spaces is a line of prose; under rules, a
    // column where more than half the pieces are prose is no table column.
    int proseSpaces = 4;
};

// Finds the rule-only and unruled tables of a page and moves their text (and
// the rules that a rule-only table draws) out of `page` into them.
std::vector<TRuledTable> TakeAlignedTables(TRawPage& page, const TRuledTableSettings& ruled,
                                           const TAlignedTableSettings& settings = {});

}  // namespace engine
