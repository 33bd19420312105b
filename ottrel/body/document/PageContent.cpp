#include "PageContent.h"

#include "body/DocumentState.h"
#include "body/visitor/PageNodeVisitor.h"

namespace nsDOCX {

bool WritePageContent(const nsVHPDF::TSmartPtr<nsVHPDF::TFmtPage>& page, TinyXMLNodeW* body, TinyXMLNodeW* temp) {
    CPageNodeVisitorTacticsB visitor;
    FillTableBoxes(CDocumentState::Instance(), *page);
    visitor.Reset();
    if (!visitor.Visit(nsVHPDF::TFmtDataPtr(page), 0, temp)) return false;
    int mode = 1;
    return visitor.Flush(body, &mode);
}

}  // namespace nsDOCX
