// State of the document being written, shared by the page visitor and all
// creators. The per-page part is reset by the file iterator before each page.
#pragma once

#include <vector>

#include "pagemodel/FmtData.h"

namespace nsDOCX {

// Page margins (points) and boxes of the current page's section.
struct CSectionGeometry {
    float left = 0, right = 0, top = 0, bottom = 0;
    uint32_t carried1 = 0, carried2 = 0;
    nsVHPDF::TFmtBox pageBox;     // width and height clamped
    nsVHPDF::TFmtBox contentBox;
};

struct CDocumentState {
    // Per page.
    bool columnGroup = false;           // the page's last element is (or ends in) a column group
    bool columnSectionWritten = false;  // a column group's continuous section was written
    bool lastPage = false;              // set by the file iterator for the final page
    bool abort = false;                 // the engine ended the document early
    std::vector<nsVHPDF::TFmtBox> tableBoxes;

    // Per document (rewritten for every page).
    CSectionGeometry geometry;

    void ResetPage() {
        columnGroup = false;
        columnSectionWritten = false;
        lastPage = false;
        abort = false;
        tableBoxes.clear();
    }
    void Clear() { *this = CDocumentState(); }

    static CDocumentState& Instance();
};

}  // namespace nsDOCX
