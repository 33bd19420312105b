// The visitor of table cell contents: lays out a cell's paragraphs with
// exact line heights below the cell's top, joins two paragraphs that sit on
// one line, fills gaps between pieces with spaces (no tab stops in cells),
// sends images to the page's image list and anchors drawn paths in the
// cell's paragraphs. One instance serves the process; single thread.
#pragma once

#include <vector>

#include "body/visitor/ElementNodeVisitor.h"

namespace nsDOCX {

class CCellNodeVisitor : public CElementNodeVisitor {
public:
    static CCellNodeVisitor& Instance();

    // Starts a cell: its box, and the vertical position at its top. The
    // current line height is kept from the cell before.
    void BeginCell(const nsVHPDF::TFmtBox& cellBox);

    // Text pieces go to the run writer (with gap fillers), element nodes to
    // VisitElement, images to the page's image list, drawn paths to this
    // visitor's path list; tables and other kinds are not written (true).
    // False for an empty node.
    bool Visit(const nsVHPDF::TFmtDataPtr& node, int level, TinyXMLNodeW* target) override;
    // Writes the drawn paths met so far into `target` (a paragraph) and
    // clears the list; the result of the last one, or true when none.
    bool Flush(TinyXMLNodeW* target, int* mode) override;
    // Visits the children in order, joining a paragraph with the next one
    // when both sit on one line side by side (see JoinSameLine).
    bool VisitChildren(const std::vector<nsVHPDF::TFmtDataPtr>& children, int parentType, int level,
                       TinyXMLNodeW* target) override;
    // Paragraphs get exact line heights (with a spacer paragraph for a gap
    // of more than 12 points above them); blocks restart at the cell's top.
    bool VisitElement(const nsVHPDF::TFmtElemNode& element, int level, TinyXMLNodeW* target) override;
    // The sub-element, when it is an element node, is visited as content.
    bool CollectFloating(const nsVHPDF::TFmtDataPtr& subElement, int level, TinyXMLNodeW* target) override;
    // As the page visitor's, but an element node is never a text box.
    bool CreateObject(const nsVHPDF::TFmtDataPtr& node, int* mode, TinyXMLNodeW* target) override;

    // The empty paragraph of a cell without content: exact line height of
    // the current line height.
    void AppendEmptyParagraph(TinyXMLNodeW* target) const;

    float LineHeight() const { return m_lineHeight; }
    void SetLineHeight(float points) { m_lineHeight = points; }
    float VerticalPosition() const { return m_verticalPosition; }

private:
    bool VisitParagraph(const nsVHPDF::TFmtElemNode& paragraph, int level, TinyXMLNodeW* target);
    bool VisitTextPiece(const nsVHPDF::TFmtDataPtr& node, TinyXMLNodeW* target);
    void AppendParagraphProperties(TinyXMLNodeW* p, const nsVHPDF::TFmtBox& paragraph) const;

    nsVHPDF::TFmtBox m_cellBox;
    float m_verticalPosition = 0;
    float m_lineHeight = 12;  // kept from cell to cell
    int m_elementType = 0;
    bool m_firstText = false;
    float m_previousRightEdge = 0;
    std::vector<nsVHPDF::TFmtDataPtr> m_paths;
};

// The paragraph that two children of a cell make when they sit on one line
// side by side (see the cell visitor); empty when they are not joined.
nsVHPDF::TSmartPtr<nsVHPDF::TFmtElemNode> JoinSameLine(const nsVHPDF::TFmtDataPtr& a,
                                                       const nsVHPDF::TFmtDataPtr& b);

}  // namespace nsDOCX
