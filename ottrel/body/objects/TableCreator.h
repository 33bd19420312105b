// Tables of the page model written as positioned Word tables, or, when a
// table sticks out of the page sideways, as a table inside an absolutely
// placed VML text box.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "body/DocumentState.h"
#include "body/ObjectCreator.h"

namespace nsDOCX {

// One written cell position of a table.
struct CTableCell {
    std::string hKind;  // "gridSpan", "hMerge" or empty
    int hCount = 0;
    std::string vKind;  // "rowSpan", "vMerge" or empty
    int vCount = 0;
    nsVHPDF::TFmtDataPtr content;  // start cells only
    nsVHPDF::TFmtRGB background{255, 255, 255};
    nsVHPDF::TFmtPenPtr left, top, right, bottom;
    nsVHPDF::TFmtBox box;  // the merged region (start cells only)
};

// Key: row, column, start flag.
using CTableCellKey = std::tuple<int, int, bool>;

// The cells of a table by position, with the rows that remain after fully
// covered rows were removed. Row numbers of the keys are consecutive over
// the remaining rows; rowIndex maps them back to the table's rows.
struct CTableCellMap {
    std::map<CTableCellKey, CTableCell> cells;
    std::vector<int> rowIndex;

    const CTableCell* Find(int row, int col, bool start) const;
};

// Builds the cell map of a table from its merge records. Records that point
// outside the grid, are inverted, or overlap a region already taken are
// logged and skipped; rows whose every position is covered by a region
// started in an earlier row are removed.
CTableCellMap BuildCellMap(const nsVHPDF::TFmtTable& table);

// Border style of a pen's dash style: "single", "dashed", "dotted",
// "dotDash", "dotDotDash"; "single" for anything else.
const char* BorderStyle(uint32_t dashStyle);

// True when the table reaches more than 10 points outside the page box
// sideways; such a table is written in the text-box form.
bool TableSticksOut(const nsVHPDF::TFmtBox& table, const nsVHPDF::TFmtBox& page);

class CTableCreator : public CObjectCreator {
public:
    CTableCreator();

    // A table that sticks out of the page: in mode 0 the text-box form is
    // written into `target` and the result is true; in mode 1 nothing is
    // written and the result is true. Any other table: in mode 1 the
    // positioned table is written and the result is false; in mode 0
    // nothing is written and the result is false (it waits for the page's
    // final Flush). False without output for anything that is not a table.
    bool Create(const nsVHPDF::TFmtDataPtr& node, int* mode, TinyXMLNodeW* target) override;

    // The positioned table `w:tbl` (grid, rows, cells with their content).
    void WritePositionedTable(const nsVHPDF::TFmtTable& table, TinyXMLNodeW* target);
    // The empty run and the text-box run holding the positioned table.
    void WriteTableTextBox(const nsVHPDF::TFmtTable& table, TinyXMLNodeW* target);

private:
    void WriteTableProperties(const nsVHPDF::TFmtTable& table, TinyXMLNodeW* tbl);
    void WriteTableGrid(const nsVHPDF::TFmtTable& table, TinyXMLNodeW* tbl);
    void WriteRows(const nsVHPDF::TFmtTable& table, TinyXMLNodeW* tbl);
    void WriteCell(const nsVHPDF::TFmtTable& table, const std::vector<float>& columnWidths, int col,
                   const CTableCell& cell, TinyXMLNodeW* tr);
    void WriteCellProperties(const std::vector<float>& columnWidths, int col, const CTableCell& cell,
                             TinyXMLNodeW* tc);
    void WriteCellContent(const CTableCell& cell, TinyXMLNodeW* tc);

    CDocumentState& m_documentState;
};

}  // namespace nsDOCX
