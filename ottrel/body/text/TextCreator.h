// The run writer: one text piece of the page model becomes runs of
// WordprocessingML in the element the caller gives (paragraph, hyperlink,
// table cell, text-box line).
//
// A plain run carries the piece's font, size, style, colour and background
// and is fitted to the piece's box width by character spacing, or by a
// horizontal scale when spacing cannot absorb the difference. Hyperlinks
// register a relationship; enclosed characters are written as an "eq \o\ac"
// field. Reads and updates the text layout context (line box, previous run
// box, dot-leader flag). Single thread.
#pragma once

#include <string>
#include <string_view>

#include "body/ObjectCreator.h"
#include "body/text/TextLayoutContext.h"
#include "frame/xml/TinyXml.h"
#include "pagemodel/FmtData.h"

namespace nsDOCX {

// Rotation of a box's transform in whole degrees, 0..359; 0 when the
// transform is not a plain rotation.
int RotationAngle(const nsVHPDF::TFmtBox& box);

// The face a piece is written with: the alternate name when given, else the
// primary name, after script fallback (see WriteRunFonts).
std::u16string RunFace(const nsVHPDF::TFmtText& piece);

// `w:rFonts` of a piece: ascii, [eastAsia when the text is of one script],
// hAnsi, cs.
void WriteRunFonts(TinyXMLNodeW* rPr, const nsVHPDF::TFmtText& piece);

// `w:b`, `w:i`, `w:strike` by the style flags, then `w:u` single/none.
void WriteStyleElements(TinyXMLNodeW* rPr, int32_t style);
// `w:color` of the attributes' colour.
void WriteColor(TinyXMLNodeW* rPr, const nsVHPDF::TFmtTextAttr& attr);
// `w:shd` clear/auto/fill when the piece has an enabled brush.
void WriteShading(TinyXMLNodeW* rPr, const nsVHPDF::TFmtText& piece);

// Run properties of a plain run: fonts, style, size, baseline shift,
// colour, shading, horizontal scale of the transform.
void WriteRunProperties(TinyXMLNodeW* rPr, const nsVHPDF::TFmtText& piece);

// Writes a piece by its link and kind: hyperlink, plain run (kind 0),
// enclosed characters (1 to 4); false for other kinds.
bool WriteTextPiece(const nsVHPDF::TFmtText& piece, TinyXMLNodeW* target);
// Plain run; always true.
bool WritePlainRun(const nsVHPDF::TFmtText& piece, TinyXMLNodeW* target);
// Hyperlink around the piece (registers a relationship); result of the
// inner run writer.
bool WriteHyperlink(const nsVHPDF::TFmtText& piece, TinyXMLNodeW* target);
// Enclosed-character field for kinds 1 to 4; false for other kinds.
bool WriteEnclosedCharacters(const nsVHPDF::TFmtText& piece, TinyXMLNodeW* target);

class CTextCreator : public CObjectCreator {
public:
    // Mode 0: the node is a text piece written into `target`. Non-zero: the
    // node is a paragraph or block written as a floating text box (false,
    // as the text-box writer reports). A missing node gives false.
    bool Create(const nsVHPDF::TFmtDataPtr& node, int* mode, TinyXMLNodeW* target) override;

private:
    int m_mode = 0;
};

}  // namespace nsDOCX
