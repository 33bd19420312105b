// Reflowing paragraphs: the lines the engine found to be one paragraph
// (TFmtParaFormat on the first, lineEnd on each) written as one `w:p` a
// reader rewraps when the text is edited. Real spaces, the measured
// alignment, indents and pitch, the gap above as spacing before, headings
// with the built-in heading styles, list items as marker, tab and text with a
// hanging indent. Single thread.
#pragma once

#include <vector>

#include "frame/xml/TinyXml.h"
#include "pagemodel/FmtData.h"

namespace nsDOCX {

// A line split for writing: the list marker's pieces (without the spaces
// after it), the rest of the line, and whether its last piece lost the
// hyphen that the line break made (written as a soft hyphen then).
struct CFlowLine {
    std::vector<nsVHPDF::TFmtDataPtr> marker;
    nsVHPDF::TFmtElemNode rest;
    bool softHyphen = false;
};

// `markerLength` characters of the line's text are its marker (0: none).
CFlowLine SplitFlowLine(const nsVHPDF::TFmtElemNode& line, int markerLength);

// Where a paragraph may stand: the page x of its column's (or text area's)
// left and right edges, where indents are measured from.
struct CFlowFrame {
    float start = 0, end = 0;
    float overhang = 0;  // how far a line may run on past `end` (the margin)
};

// The `w:pPr` of a reflowing paragraph, appended to `p`: heading style,
// bidi, spacing (`before` points above, lines `lineHeight` exact), the
// indents from `format` within `frame`, the alignment.
TinyXMLNodeW* AppendFlowProperties(TinyXMLNodeW* p, const nsVHPDF::TFmtElemNode& first,
                                   const nsVHPDF::TFmtParaFormat& format, const CFlowFrame& frame, float before,
                                   float lineHeight);

// A run of one space (or a soft hyphen) in the font and size of `like`:
// what joins two lines of a paragraph.
void AppendJoinRun(TinyXMLNodeW* p, const nsVHPDF::TFmtText* like, bool softHyphen);

// The last text piece of a line, or null.
const nsVHPDF::TFmtText* LastPiece(const nsVHPDF::TFmtElemNode& line);

// Notes the look of a heading of `level` for the heading styles (the first
// one of each level sets it).
void NoteHeadingLook(int level, const nsVHPDF::TFmtElemNode& first);

}  // namespace nsDOCX
