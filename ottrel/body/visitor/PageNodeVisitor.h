// The page visitor: walks one page of the page model and writes its flowing
// content (paragraphs with exact line heights, blank lines for vertical
// gaps, columns as continuous sections) while collecting the floating layer
// (tables, images, shapes, out-of-flow paragraphs) for Flush.
//
// Use, once per page:
//   CPageNodeVisitorTacticsB visitor;
//   FillTableBoxes(CDocumentState::Instance(), page);
//   visitor.Reset();
//   bool ok = visitor.Visit(pagePtr, 0, temp);
//   if (ok) { int mode = 1; ok = visitor.Flush(body, &mode); }
// The document state's section geometry must hold the page's geometry.
// Single thread; one visitor per page.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "body/DocumentState.h"
#include "body/text/TextLayoutContext.h"
#include "body/visitor/ColumnSections.h"
#include "body/visitor/ElementNodeVisitor.h"

namespace nsDOCX {

// Fills the document state's table boxes with the box of every table of the
// page, searched through sub-elements and containers (not inside paragraphs
// or blocks). Earlier boxes are dropped.
void FillTableBoxes(CDocumentState& state, const nsVHPDF::TFmtPage& page);

class CPageNodeVisitor : public CElementNodeVisitor {
public:
    // Starts a page: vertical position 0, no column, every flag cleared;
    // counts the page in the text layout context.
    virtual void Reset() = 0;
    // Appends the `w:pPr` of a paragraph to `p` and returns it.
    virtual TinyXMLNodeW* BuildParagraphProperties(const nsVHPDF::TFmtElemNode& paragraph, TinyXMLNodeW* p) = 0;
};

class CPageNodeVisitorTacticsB : public CPageNodeVisitor {
public:
    CPageNodeVisitorTacticsB();

    bool Visit(const nsVHPDF::TFmtDataPtr& node, int level, TinyXMLNodeW* target) override;
    // Writes the collected text boxes, images and shapes (when any) and
    // tables: mode 0 into `target` itself (a table only when it is written
    // as a text box), mode 1 into a new anchor paragraph appended to
    // `target`, the positioned tables after it. True when nothing but
    // tables was waiting; otherwise the result of the last object written.
    bool Flush(TinyXMLNodeW* target, int* mode) override;
    using CElementNodeVisitor::VisitChildren;
    bool VisitChildren(const std::vector<nsVHPDF::TFmtDataPtr>& children, int parentType, int level,
                       TinyXMLNodeW* target) override;
    bool VisitElement(const nsVHPDF::TFmtElemNode& element, int level, TinyXMLNodeW* target) override;
    bool CollectFloating(const nsVHPDF::TFmtDataPtr& subElement, int level, TinyXMLNodeW* target) override;
    bool CreateObject(const nsVHPDF::TFmtDataPtr& node, int* mode, TinyXMLNodeW* target) override;
    void Reset() override;
    TinyXMLNodeW* BuildParagraphProperties(const nsVHPDF::TFmtElemNode& paragraph, TinyXMLNodeW* p) override;

    // Read access for tests and the document writer.
    float VerticalPosition() const { return m_verticalPosition; }
    size_t PendingTables() const { return m_tables.size(); }
    size_t PendingTextBoxes() const { return m_textBoxes.size(); }
    size_t PendingShapes() const { return m_shapes.size(); }

private:
    bool VisitParagraph(const nsVHPDF::TFmtElemNode& paragraph, int level, TinyXMLNodeW* target);
    // Reflowing paragraphs: the properties of a paragraph's first line, a
    // line's pieces (list marker, soft hyphen, real spaces), and a line that
    // joins the open paragraph.
    // `format`: how the paragraph reflows; none for a line of its own.
    TinyXMLNodeW* BuildFlowProperties(const nsVHPDF::TFmtElemNode& paragraph, const nsVHPDF::TFmtParaFormat* format,
                                      TinyXMLNodeW* p, float before);
    bool WriteFlowLine(const nsVHPDF::TFmtElemNode& line, int markerLength, int level, TinyXMLNodeW* p);
    bool ContinueFlowParagraph(const nsVHPDF::TFmtElemNode& line, int level);
    // The page's section ends after the paragraph of `pPr` when it holds
    // the page's last text.
    void CloseSectionIfLast(TinyXMLNodeW* pPr);
    // The open section's last reflowing paragraph's `w:pPr`, once.
    TinyXMLNodeW* TakeSectionTail();
    bool VisitText(const nsVHPDF::TFmtDataPtr& node, int level, TinyXMLNodeW* target);
    void CollectFrom(const nsVHPDF::TFmtElemNode& element, int depth);
    void NoteLastElement(const nsVHPDF::TFmtDataPtr& child, int parentType);
    // Blank lines of exact height; the first gets the column-break run in a
    // later column while no text was written there yet.
    void WriteBlankLines(TinyXMLNodeW* target, float rem, int count);
    nsVHPDF::TFmtBox ColumnBox(int column) const;
    nsVHPDF::TFmtBox TextArea() const;
    bool IsPage(const nsVHPDF::TFmtElemNode& element) const { return &element == m_page; }
    bool IsRememberedLastText(const nsVHPDF::TFmtText& piece) const;

    CDocumentState& m_state;
    CTextLayoutContext& m_context;

    // Flags of VisitChildren.
    bool m_seenPageChildren = false;
    const nsVHPDF::TFmtData* m_lastElement = nullptr;
    nsVHPDF::TFmtDataPtr m_lastText;
    bool m_lastElementFlag = false;
    bool m_columnStart = false, m_blockStart = false, m_firstText = false;
    bool m_columnEnd = false, m_blockEnd = false, m_lastTextFlag = false;

    // Paragraph flow of the page.
    const nsVHPDF::TFmtElemNode* m_page = nullptr;
    size_t m_visitedListSize = 0;  // children of the list being visited
    int m_columnIndex = -1;
    CColumnStack m_columns;
    float m_extraWidth0 = 0;
    float m_verticalPosition = 0;
    float m_groupStart = 0;
    float m_groupTop = 0;
    bool m_groupReached = false;
    uint16_t m_groupMarker = 0;
    int m_previousColumn = -1;
    float m_previousGroupStart = 0;
    int m_previousGroupMarker = -1;
    float m_lineHeight = 0;
    bool m_columnBreakDone = false;
    bool m_paragraphBuilt = false;  // the indentation element holds a paragraph's values
    bool m_sectionClosed = false;   // the next section closed on this page continues the page
    bool m_singleColumnOpen = false;  // full-width paragraphs written since the last section closed
    bool m_sectionOpening = true;     // no paragraph written since the last section closed
    std::unique_ptr<TinyXMLNodeW> m_indentation;
    std::vector<float> m_groupColumnXs;  // left edges of the open group's columns

    // The reflowing paragraph the next line may join, the column it is in,
    // its last piece (the joining space takes its font) and how it continues.
    TinyXMLNodeW* m_flowParagraph = nullptr;
    int m_flowColumn = -1;
    nsVHPDF::TFmtDataPtr m_flowLastPiece;
    bool m_flowNeedsSpace = false;
    // The `w:pPr` of the open section's last reflowing paragraph: the
    // section's `w:sectPr` goes there rather than into an empty paragraph.
    TinyXMLNodeW* m_sectionTail = nullptr;

    // Floating layer (images go to the process-wide list).
    std::vector<nsVHPDF::TFmtDataPtr> m_tables, m_shapes, m_textBoxes;
};

}  // namespace nsDOCX
