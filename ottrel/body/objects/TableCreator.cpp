#include "TableCreator.h"

#include <algorithm>

#include "CellNodeVisitor.h"
#include "ObjectLog.h"
#include "VmlText.h"
#include "body/text/ParagraphLayout.h"
#include "frame/xml/Units.h"

namespace nsDOCX {

using namespace nsVHPDF;

namespace {

// A table may reach this far outside the page sideways and still be written
// as a positioned table.
constexpr float kPageOverhang = 10;
constexpr const char* kCellMapFunction = "nsDOCX::CTableCreator::BuildCellMap";

const TFmtShow* CellAt(const TFmtTable& table, int row, int col) {
    if (row < 0 || col < 0 || row >= static_cast<int>(table.rows.size())) return nullptr;
    const auto& cells = table.rows[row];
    if (col >= static_cast<int>(cells.size()) || !cells[col]) return nullptr;
    return static_cast<const TFmtShow*>(cells[col].get());
}

int GridColumns(const TFmtTable& table) { return table.rows.empty() ? 0 : static_cast<int>(table.rows[0].size()); }

// Column widths of the grid: the first row's cells; a missing cell takes
// the width of the first cell found below it in the same column.
std::vector<float> ColumnWidths(const TFmtTable& table) {
    std::vector<float> widths(GridColumns(table), 0);
    for (int c = 0; c < static_cast<int>(widths.size()); ++c) {
        for (int r = 0; r < static_cast<int>(table.rows.size()); ++r) {
            if (const TFmtShow* cell = CellAt(table, r, c)) {
                widths[c] = cell->box.width;
                break;
            }
        }
    }
    return widths;
}

// A row's height: its first cell's (the first present one when cells are
// missing).
float RowHeight(const TFmtTable& table, int row) {
    for (int c = 0; c < static_cast<int>(table.rows[row].size()); ++c)
        if (const TFmtShow* cell = CellAt(table, row, c)) return cell->box.height;
    return 0;
}

// The box of a merged region: x and y of its first cell, up to the right
// edge of its last column and the bottom edge of its last row. Missing
// cells are stood in for by the grid's widths and row heights.
TFmtBox RegionBox(const TFmtTable& table, const std::vector<float>& widths, int r0, int c0, int r1, int c1) {
    TFmtBox box;
    const TFmtShow* first = CellAt(table, r0, c0);
    if (first) {
        box = first->box;
    } else {
        box.x = table.box.x;
        for (int c = 0; c < c0; ++c) box.x += widths[c];
        box.y = table.box.y;
        for (int r = 0; r < r0; ++r) box.y += RowHeight(table, r);
    }
    box.m[0][0] = box.m[1][1] = box.m[2][2] = 1;
    box.m[0][1] = box.m[1][0] = box.m[0][2] = box.m[1][2] = box.m[2][0] = box.m[2][1] = 0;
    const TFmtShow* lastColumn = CellAt(table, r0, c1);
    float right = lastColumn ? lastColumn->box.right() : box.x;
    if (!lastColumn)
        for (int c = c0; c <= c1; ++c) right += widths[c];
    const TFmtShow* lastRow = CellAt(table, r1, c0);
    float bottom = lastRow ? lastRow->box.bottom() : box.y;
    if (!lastRow)
        for (int r = r0; r <= r1; ++r) bottom += RowHeight(table, r);
    box.width = right - box.x;
    box.height = bottom - box.y;
    return box;
}

void LogBadMerge(const TFmtMergeRecord& m, const char* why) {
    ObjectLogError(kCellMapFunction, __LINE__,
                   std::string(why) + " (rows " + std::to_string(m.firstRow) + "-" + std::to_string(m.lastRow) +
                       ", columns " + std::to_string(m.firstCol) + "-" + std::to_string(m.lastCol) + ")");
}

}  // namespace

const CTableCell* CTableCellMap::Find(int row, int col, bool start) const {
    auto it = cells.find({row, col, start});
    return it == cells.end() ? nullptr : &it->second;
}

CTableCellMap BuildCellMap(const TFmtTable& table) {
    const int rows = static_cast<int>(table.rows.size());
    const int cols = GridColumns(table);
    const std::vector<float> widths = ColumnWidths(table);
    std::map<CTableCellKey, CTableCell> cells;
    std::vector<std::vector<bool>> taken(rows, std::vector<bool>(cols, false));

    for (const TFmtMergeRecordPtr& record : table.merges) {
        if (!record) continue;
        const TFmtMergeRecord& m = *record;
        const int r0 = m.firstRow, c0 = m.firstCol, r1 = m.lastRow, c1 = m.lastCol;
        if (r0 < 0 || c0 < 0 || r1 < r0 || c1 < c0 || r1 >= rows || c1 >= cols) {
            LogBadMerge(m, "merge record outside the grid skipped");
            continue;
        }
        bool overlaps = false;
        for (int r = r0; r <= r1 && !overlaps; ++r)
            for (int c = c0; c <= c1 && !overlaps; ++c) overlaps = taken[r][c];
        if (overlaps) {
            LogBadMerge(m, "overlapping merge record skipped");
            continue;
        }

        CTableCell start;
        start.content = m.content;
        start.background = m.background;
        start.left = m.left;
        start.top = m.top;
        start.right = m.right;
        start.bottom = m.bottom;
        start.box = RegionBox(table, widths, r0, c0, r1, c1);
        const int h = c1 - c0 + 1, v = r1 - r0 + 1;

        auto covered = [&](const char* hKind, int hCount, const char* vKind, int vCount) {
            CTableCell cell;
            cell.hKind = hKind;
            cell.hCount = hCount;
            cell.vKind = vKind;
            cell.vCount = vCount;
            cell.background = start.background;
            cell.left = start.left;
            cell.top = start.top;
            cell.right = start.right;
            cell.bottom = start.bottom;
            return cell;
        };
        if (h > 1) start.hKind = "gridSpan", start.hCount = h;
        if (v > 1) start.vKind = "rowSpan", start.vCount = v;
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                taken[r][c] = true;
                if (r == r0 && c == c0) continue;
                if (v == 1)  // one row: the columns after the first are covered
                    cells[{r, c, false}] = covered("hMerge", 1, "", 0);
                else if (h == 1)  // one column: the rows after the first continue the region
                    cells[{r, c, false}] = covered("", 0, "vMerge", 1);
                else if (r == r0)
                    cells[{r, c, false}] = covered("hMerge", 1, "rowSpan", v);
                else if (c == c0)
                    cells[{r, c, false}] = covered("gridSpan", h, "vMerge", 1);
                else
                    cells[{r, c, false}] = covered("hMerge", 1, "vMerge", 1);
            }
        }
        cells[{r0, c0, true}] = start;
    }

    // Positions no record covers get an empty cell of their own, so the
    // cells after a hole stay in their columns.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            if (taken[r][c]) continue;
            ObjectLogError(kCellMapFunction, __LINE__,
                           "cell without merge record filled (row " + std::to_string(r) + ", column " +
                               std::to_string(c) + ")");
            CTableCell hole;
            hole.box = RegionBox(table, widths, r, c, r, c);
            cells[{r, c, true}] = hole;
        }
    }

    // Rows made only of covered positions go; the rest are renumbered.
    CTableCellMap map;
    int written = 0;
    for (int r = 0; r < rows; ++r) {
        bool anyStart = false, allCovered = cols > 0;
        for (int c = 0; c < cols; ++c) {
            if (cells.count({r, c, true})) anyStart = true;
            if (!cells.count({r, c, false})) allCovered = false;
        }
        if (allCovered && !anyStart && written > 0) continue;
        for (int c = 0; c < cols; ++c) {
            for (bool startFlag : {true, false}) {
                auto it = cells.find({r, c, startFlag});
                if (it != cells.end()) map.cells[{written, c, startFlag}] = std::move(it->second);
            }
        }
        map.rowIndex.push_back(r);
        ++written;
    }
    return map;
}

const char* BorderStyle(uint32_t dashStyle) {
    switch (dashStyle) {
    case kDashDash: return "dashed";
    case kDashDot: return "dotted";
    case kDashDashDot: return "dotDash";
    case kDashDashDotDot: return "dotDotDash";
    }
    return "single";
}

bool TableSticksOut(const TFmtBox& table, const TFmtBox& page) {
    return table.right() > page.right() + kPageOverhang || table.x < page.x - kPageOverhang;
}

CTableCreator::CTableCreator() : m_documentState(CDocumentState::Instance()) {}

bool CTableCreator::Create(const TFmtDataPtr& node, int* mode, TinyXMLNodeW* target) {
    TSmartPtr<TFmtTable> table = FmtCast<TFmtTable>(node, kFmtTable);
    if (!table || !target) return false;
    const int m = mode ? *mode : kModeFlowing;
    if (TableSticksOut(table->box, m_documentState.geometry.pageBox)) {
        if (m == kModeFlowing) WriteTableTextBox(*table, target);
        return true;
    }
    if (m == kModeFloating) WritePositionedTable(*table, target);
    return false;
}

void CTableCreator::WritePositionedTable(const TFmtTable& table, TinyXMLNodeW* target) {
    // A table without cells has nothing Word could show; its markup would
    // not be valid either.
    if (GridColumns(table) == 0) return;
    TinyXMLNodeW* tbl = target->Add("w:tbl");
    WriteTableProperties(table, tbl);
    WriteTableGrid(table, tbl);
    WriteRows(table, tbl);
}

void CTableCreator::WriteTableProperties(const TFmtTable& table, TinyXMLNodeW* tbl) {
    const CSectionGeometry& g = m_documentState.geometry;
    TinyXMLNodeW* tblPr = tbl->Add("w:tblPr");
    tblPr->Add("w:tblStyle")->Attr("w:val", "a6");
    if (table.pagePlaced) {
        // Across the page from its edge, down the page from the top margin:
        // readers honour a margin-anchored offset where they may put a
        // page-anchored one at the anchor paragraph instead.
        tblPr->Add("w:tblpPr")
            ->Attr("w:leftFromText", "180")
            ->Attr("w:rightFromText", "180")
            ->Attr("w:vertAnchor", "margin")
            ->Attr("w:horzAnchor", "page")
            ->Attr("w:tblpX", TwipsText(table.box.x))
            ->Attr("w:tblpY", TwipsText(table.box.y - g.top));
    } else {
        // tblpX and tblpY are measured from the margins, where Word places
        // the table.
        tblPr->Add("w:tblpPr")
            ->Attr("w:leftFromText", "180")
            ->Attr("w:rightFromText", "180")
            ->Attr("w:vertAnchor", "page")
            ->Attr("w:horzAnchor", "page")
            ->Attr("w:tblpX", TwipsText(table.box.x - g.left))
            ->Attr("w:tblpY", TwipsText(table.box.y - g.top));
    }
    tblPr->Add("w:tblW")->Attr("w:w", "0")->Attr("w:type", "auto");
    tblPr->Add("w:tblLayout")->Attr("w:type", "fixed");
    // No default cell margins: the table's left border stands at tblpX,
    // where readers otherwise pull it left by the margin.
    TinyXMLNodeW* margins = tblPr->Add("w:tblCellMar");
    margins->Add("w:left")->Attr("w:w", "0")->Attr("w:type", "dxa");
    margins->Add("w:right")->Attr("w:w", "0")->Attr("w:type", "dxa");
    tblPr->Add("w:tblLook")->Attr("w:val", "04A0");
}

void CTableCreator::WriteTableGrid(const TFmtTable& table, TinyXMLNodeW* tbl) {
    TinyXMLNodeW* grid = tbl->Add("w:tblGrid");
    // Widths and heights are unsigned in the schema; a broken box gives 0.
    for (float width : ColumnWidths(table)) grid->Add("w:gridCol")->Attr("w:w", TwipsText(std::max(width, 0.0f)));
}

void CTableCreator::WriteRows(const TFmtTable& table, TinyXMLNodeW* tbl) {
    const CTableCellMap map = BuildCellMap(table);
    const std::vector<float> widths = ColumnWidths(table);
    const int cols = GridColumns(table);
    for (int i = 0; i < static_cast<int>(map.rowIndex.size()); ++i) {
        // A removed row's height goes to the row before it, so the region
        // that covered it keeps its full height.
        const int original = map.rowIndex[i];
        const int next = i + 1 < static_cast<int>(map.rowIndex.size()) ? map.rowIndex[i + 1]
                                                                         : static_cast<int>(table.rows.size());
        float height = 0;
        for (int r = original; r < next; ++r) height += RowHeight(table, r);

        TinyXMLNodeW* tr = tbl->Add("w:tr");
        tr->Attr("w:rsidR", "00AD10A2")->Attr("w:rsidTr", "00CB73A4");
        tr->Add("w:trPr")->Add("w:trHeight")->Attr("w:hRule", "exact")->Attr("w:val", TwipsText(std::max(height, 0.0f)));
        for (int c = 0; c < cols; ++c) {
            const CTableCell* cell = map.Find(i, c, true);
            if (!cell) cell = map.Find(i, c, false);
            if (!cell) continue;
            if (!map.Find(i, c, true) && cell->hKind == "hMerge") continue;  // inside the start cell's span
            WriteCell(table, widths, c, *cell, tr);
        }
        // A row needs at least one cell; a row of covered positions only is
        // removed above, so this holds for every written row.
    }
}

void CTableCreator::WriteCell(const TFmtTable&, const std::vector<float>& columnWidths, int col,
                              const CTableCell& cell, TinyXMLNodeW* tr) {
    TinyXMLNodeW* tc = tr->Add("w:tc");
    WriteCellProperties(columnWidths, col, cell, tc);
    WriteCellContent(cell, tc);
}

void CTableCreator::WriteCellProperties(const std::vector<float>& columnWidths, int col, const CTableCell& cell,
                                        TinyXMLNodeW* tc) {
    TinyXMLNodeW* tcPr = tc->Add("w:tcPr");
    float width = col < static_cast<int>(columnWidths.size()) ? columnWidths[col] : 0;
    if (cell.hKind == "gridSpan") {
        width = 0;
        for (int c = col; c < col + cell.hCount && c < static_cast<int>(columnWidths.size()); ++c)
            width += columnWidths[c];
    }
    // Children in the schema's order: width, merges, borders, shading,
    // margins.
    tcPr->Add("w:tcW")->Attr("w:w", TwipsText(width))->Attr("w:type", "dxa");
    if (cell.hKind == "gridSpan")
        tcPr->Add("w:gridSpan")->Attr("w:val", std::to_string(cell.hCount));
    else if (cell.hKind == "hMerge")  // a cell continuing a horizontal merge
        tcPr->Add("w:hMerge")->Attr("w:val", "continue");
    if (cell.vKind == "rowSpan")
        tcPr->Add("w:vMerge")->Attr("w:val", "restart");
    else if (cell.vKind == "vMerge")
        tcPr->Add("w:vMerge");

    TinyXMLNodeW* borders = tcPr->Add("w:tcBorders");
    auto border = [borders](const char* side, const TFmtPenPtr& pen) {
        TinyXMLNodeW* b = borders->Add(side);
        if (!pen) {  // no pen given: no line on that side
            b->Attr("w:val", "nil");
            return;
        }
        const uint32_t width = pen->width == 0 ? 1 : pen->width;
        b->Attr("w:val", BorderStyle(pen->dashStyle))
            ->Attr("w:sz", std::to_string(static_cast<uint64_t>(width) * 6))
            ->Attr("w:space", "0")
            ->Attr("w:color", ColorHex(pen->color.r, pen->color.g, pen->color.b));
    };
    border("w:top", cell.top);
    border("w:left", cell.left);
    border("w:bottom", cell.bottom);
    border("w:right", cell.right);

    const TFmtRGB& bg = cell.background;
    const bool white = bg.r == 0xFF && bg.g == 0xFF && bg.b == 0xFF;
    tcPr->Add("w:shd")
        ->Attr("w:val", "clear")
        ->Attr("w:color", "auto")
        ->Attr("w:fill", white ? std::string("auto") : ColorHex(bg.r, bg.g, bg.b));
    TinyXMLNodeW* mar = tcPr->Add("w:tcMar");
    mar->Add("w:left")->Attr("w:w", "0")->Attr("w:type", "dxa");
    mar->Add("w:right")->Attr("w:w", "0")->Attr("w:type", "dxa");
}

void CTableCreator::WriteCellContent(const CTableCell& cell, TinyXMLNodeW* tc) {
    CCellNodeVisitor& visitor = CCellNodeVisitor::Instance();
    if (cell.content) {
        visitor.BeginCell(cell.box);
        visitor.Visit(cell.content, 0, tc);
    }
    // Word needs a cell to end in a paragraph; the drawn paths of the cell
    // are anchored in that last paragraph.
    TiXmlNode* last = tc->LastChild();
    if (!last || !last->ToElement() || std::string(last->Value()) != "w:p") visitor.AppendEmptyParagraph(tc);
    int mode = kModeFlowing;
    visitor.Flush(static_cast<TinyXMLNodeW*>(tc->LastChild()->ToElement()), &mode);
}

void CTableCreator::WriteTableTextBox(const TFmtTable& table, TinyXMLNodeW* target) {
    const TFmtBox& b = table.box;
    const std::string n = std::to_string(b.zorder);
    target->Add("w:r")->Add("w:rPr")->Add("w:noProof");
    TinyXMLNodeW* pict = target->Add("w:r")->Add("w:pict");

    TinyXMLNodeW* shapeType = pict->Add("v:shapetype");
    shapeType->Attr("id", "_x0000_t" + n)
        ->Attr("coordsize", "21600,21600")
        ->Attr("o:spt", "202")
        ->Attr("path", "m,l,21600r21600,l21600,xe");
    shapeType->Add("v:stroke")->Attr("joinstyle", "miter");
    shapeType->Add("v:path")->Attr("gradientshapeok", "t")->Attr("o:connecttype", "rect");

    TinyXMLNodeW* shape = pict->Add("v:shape");
    shape->Attr("id", "_x0000_s" + n)
        ->Attr("type", "#_x0000_t" + n)
        ->Attr("style", "position:absolute;left:0pt;text-align:left;margin-left:" + VmlNumber(b.x - 1) +
                            "pt;margin-top:" + VmlNumber(b.y - 1) + "pt;width:" + VmlNumber9(b.width + 10) +
                            "pt;height:" + VmlNumber9(b.height + 10) + "pt;z-index:" + n +
                            ";v-text-anchor:middle;mso-position-horizontal-relative:page;"
                            "mso-position-vertical-relative:page")
        ->Attr("o:allowincell", "f")
        ->Attr("filled", "f")
        ->Attr("stroked", "f");
    shape->Add("w10:wrap")->Attr("anchorx", "page")->Attr("anchory", "page");
    TinyXMLNodeW* textbox = shape->Add("v:textbox");
    textbox->Attr("style", "mso-next-textbox:#_x0000_s" + n)->Attr("inset", "1.8pt,.3pt,0,0");
    TinyXMLNodeW* content = textbox->Add("w:txbxContent");
    WritePositionedTable(table, content);
    // Like a cell, a text box must end in a paragraph for Word to open it.
    AppendFlowParagraph(content);
}

}  // namespace nsDOCX
