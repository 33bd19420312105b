#include "PageContent.h"

#if __has_include("body/visitor/PageNodeVisitor.h")
#include "body/DocumentState.h"
#include "body/visitor/PageNodeVisitor.h"
#define OTTREL_HAS_VISITOR 1
#endif

namespace nsDOCX {

bool WritePageContent(const nsVHPDF::TFmtPage& page, TinyXMLNodeW* body, TinyXMLNodeW* temp) {
#ifdef OTTREL_HAS_VISITOR
    nsVHPDF::TFmtDataPtr pagePtr(page.CopyPage());
    CPageNodeVisitorTacticsB visitor;
    FillTableBoxes(CDocumentState::Instance(), page);
    visitor.Reset();
    if (!visitor.Visit(pagePtr, 0, temp)) return false;
    int mode = 1;
    return visitor.Flush(body, &mode);
#else
    (void)body, (void)temp;
    return !page.children.empty();
#endif
}

}  // namespace nsDOCX
