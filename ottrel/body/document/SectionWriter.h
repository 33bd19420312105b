// Section properties of the written pages: page size, margins and the
// section-break paragraphs that close each page.
#pragma once

#include "body/DocumentState.h"
#include "frame/xml/TinyXml.h"

namespace nsDOCX {

// Section geometry of a page: margins by the page and content boxes, page
// size clamped below 1584 points; odd page numbers get 0.05 points of extra
// height so that neighbouring sections never compare equal.
CSectionGeometry ComputeSectionGeometry(const nsVHPDF::TFmtPage& page, int pageCounter);

// <w:pgSz w:w w:h /> and <w:pgMar .../> of the geometry, appended to sectPr.
void AppendPageSize(TinyXMLNodeW* sectPr, const CSectionGeometry& g);
void AppendPageMargins(TinyXMLNodeW* sectPr, const CSectionGeometry& g);

// The paragraph that ends a page: its section properties carry the page's
// size and margins.
void AppendPageEndSection(TinyXMLNodeW* target, const CSectionGeometry& g);

// The section properties that close the document (after the last page); the
// last page starts a new page like every other.
void AppendFinalSection(TinyXMLNodeW* body, const CSectionGeometry& g);

// `w:sectPr` with "w:rsidR" = "w:rsidSect" = "005A76FB" and a first
// `w:type` "continuous": the start of every continuous section inside a page.
TinyXMLNodeW* AppendContinuousSection(TinyXMLNodeW* parent);

}  // namespace nsDOCX
