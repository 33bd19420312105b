// The text layout context: what the paragraph layout tells the run writer
// (and the table cell and text-box writers) about the paragraph being
// written. One per process; single thread.
#pragma once

#include <set>

#include "pagemodel/FmtData.h"

namespace nsDOCX {

// A left tab stop; position and reference in points, written as
// twips(position - reference).
struct CTabStop {
    int type = 0;  // 0: left, the only kind written
    float position = 0;
    float reference = 0;

    bool operator<(const CTabStop& o) const {
        if (type != o.type) return type < o.type;
        if (position != o.position) return position < o.position;
        return reference < o.reference;
    }
};

struct CTextLayoutContext {
    // Set while the paragraph holds a leader of dot pieces: no more tab
    // stops for its gaps, and bold runs narrow by 0.8 instead of 0.95.
    bool dotLeader = false;
    // x from which tab positions are measured (points).
    float leftReference = 0;
    // The current paragraph's box and the box of the last run written.
    nsVHPDF::TFmtBox lineBox;
    nsVHPDF::TFmtBox previousRunBox;
    // 1 while the paragraph belongs to a column of index greater than 0.
    int inColumn = 0;
    std::set<CTabStop> tabStops;
    // Set while the runs of a reflowing paragraph are written: spaces are
    // written as spaces, so a reader can wrap the text at them.
    bool realSpaces = false;
    // Set while the runs of a heading paragraph are written: its style is
    // bold, so a run that is not says so.
    bool boldStyled = false;
    // Right edge of the last text piece the page visitor met (kept across
    // paragraphs and pages).
    float previousRightEdge = 0;
    // Pages the page visitor started in this document (1 on the first).
    int pagesStarted = 0;

    // Clears what belongs to one document; the line box, the previous run
    // box and the previous right edge keep their values.
    void ClearDocument() {
        dotLeader = false;
        leftReference = 0;
        inColumn = 0;
        tabStops.clear();
        pagesStarted = 0;
    }

    static CTextLayoutContext& Instance();
};

// Keeps the line box and the previous run box of the paragraph being
// written while objects with lines of their own (text boxes, table cells)
// are written into it, and puts them back when the scope ends: the
// paragraph's own runs, written after its anchored objects, measure their
// baseline shift against its line, not the last line of a text box.
class CLineBoxKeeper {
public:
    explicit CLineBoxKeeper(CTextLayoutContext& context)
        : m_context(context), m_lineBox(context.lineBox), m_previousRunBox(context.previousRunBox) {}
    ~CLineBoxKeeper() {
        m_context.lineBox = m_lineBox;
        m_context.previousRunBox = m_previousRunBox;
    }
    CLineBoxKeeper(const CLineBoxKeeper&) = delete;
    CLineBoxKeeper& operator=(const CLineBoxKeeper&) = delete;

private:
    CTextLayoutContext& m_context;
    nsVHPDF::TFmtBox m_lineBox;
    nsVHPDF::TFmtBox m_previousRunBox;
};

// Called when a document ends: clears the per-document fields of the text
// layout context and the font metrics cache.
void ResetTextLayoutDocument();

}  // namespace nsDOCX
