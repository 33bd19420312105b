// Continuous sections inside a page: the section-only block, the paragraph
// that closes the single-column part above a column group, the column
// group's own section with its column widths, and the column-break runs.
#pragma once

#include <map>

#include "body/DocumentState.h"
#include "frame/xml/TinyXml.h"

namespace nsDOCX {

// Every section below is continuous, except the first one a page closes
// (`startsPage`): it starts on a new page, as the PDF page does. Readers
// that ignore the page-size difference between neighbouring sections would
// otherwise run the page on after the previous one.

// Boxes of the columns of the current group by column index.
using CColumnStack = std::map<int, nsVHPDF::TFmtBox>;

// `w:sectPr` { type continuous, pgSz, pgMar } appended to a `w:pPr`.
void AppendSectionOnlyBlock(TinyXMLNodeW* pPr, const CSectionGeometry& g, bool startsPage = false);

// `w:p` { `w:pPr` { widowControl, jc left, rPr, `w:sectPr` { type, pgSz,
// pgMar, docGrid } } }: ends the single-column part above a column group.
// With `holder` (the `w:pPr` of the part's last paragraph) the `w:sectPr`
// goes there instead, and no paragraph is added (null is returned).
TinyXMLNodeW* AppendSingleColumnBreakParagraph(TinyXMLNodeW* target, const CSectionGeometry& g,
                                               bool startsPage = false, TinyXMLNodeW* holder = nullptr);

// The section closing a column group: one `w:col` per column of the stack
// (each widened by the gap to the next column, column 0 also by
// `extraWidth0`; the last reaching to the right margin). `bare`: appended to
// the target as is (it ends the document); otherwise wrapped in a paragraph
// like the single-column break paragraph, or put into `holder` as above.
void AppendColumnGroupSection(TinyXMLNodeW* target, const CSectionGeometry& g, const CColumnStack& columns,
                              float extraWidth0, bool bare, bool startsPage = false, TinyXMLNodeW* holder = nullptr);

// `w:r` { rPr, `w:br` column, `w:t` }.
void AppendColumnBreakRun(TinyXMLNodeW* target);
// `w:r` { rPr, [`w:br` column], `w:lastRenderedPageBreak`, `w:t` }: placed
// before a run in a later column.
void AppendColumnMarkerRun(TinyXMLNodeW* target, bool withBreak);

}  // namespace nsDOCX
