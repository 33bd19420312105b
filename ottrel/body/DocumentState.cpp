/*
 * Two process-wide singletons, the document state and the page image list, each a function-local
 * static built on first use.
 */
#include "DocumentState.h"

#include "FloatingLists.h"

namespace nsDOCX {

CDocumentState& CDocumentState::Instance() {
    static CDocumentState state;
    return state;
}

std::vector<nsVHPDF::TFmtDataPtr>& PageImageList() {
    static std::vector<nsVHPDF::TFmtDataPtr> images;
    return images;
}

}  // namespace nsDOCX
