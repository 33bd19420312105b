/*
 * Holds the single process-wide layout context, and at document end clears its per-document fields
 * and the font metrics cache.
 */
#include "body/text/TextLayoutContext.h"

#include "fonts/FontMetrics.h"

namespace nsDOCX {

CTextLayoutContext& CTextLayoutContext::Instance() {
    static CTextLayoutContext context;
    return context;
}

void ResetTextLayoutDocument() {
    CTextLayoutContext::Instance().ClearDocument();
    ClearFontMetricsCache();
}

}  // namespace nsDOCX
