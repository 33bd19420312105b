#include "PageContent.h"

#include "body/DocumentState.h"
#include "body/visitor/PageNodeVisitor.h"

namespace nsDOCX {

bool WritePageContent(const nsVHPDF::TSmartPtr<nsVHPDF::TFmtPage>& page, TinyXMLNodeW* body, TinyXMLNodeW* temp) {
    CPageNodeVisitorTacticsB visitor;
    FillTableBoxes(CDocumentState::Instance(), *page);
    visitor.Reset();
    // A page without flowing content still has its floating layer written
    // (a picture-only page); otherwise it would be lost, or land on the next
    // page through the shared picture list.
    const bool visited = visitor.Visit(nsVHPDF::TFmtDataPtr(page), 0, temp);
    int mode = 1;
    const bool flushed = visitor.Flush(body, &mode);
    return visited && flushed;
}

}  // namespace nsDOCX
