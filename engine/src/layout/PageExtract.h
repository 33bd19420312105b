// Extraction: one PDF page into a TRawPage. Records the page once as a
// display list and replays it into MuPDF's structured text (characters) and
// into a device of our own (paths, images).
#pragma once

#include <string>

#include "layout/RawPage.h"

#include <mupdf/fitz.h>

namespace engine {

// pageIndex is 0-based. The cookie (may be null) lets another thread abort.
// False with a message when the page cannot be read or was aborted; `out` is
// then partial. A part of the page that fails (an image, the links, the rest
// of a broken content stream) leaves a note in out.notes instead.
bool ExtractPage(fz_context* ctx, fz_document* doc, int pageIndex, fz_cookie* cookie, TRawPage& out,
                 std::string& error);

// Counts used to decide whether a page is a scan: visible characters and the
// share of the page area that images cover (0..1, overlaps counted twice,
// capped at 1).
struct TPageInkSummary {
    int visibleChars = 0;
    int hiddenChars = 0;  // invisible text, such as a scan's recognised text layer
    float imageCover = 0;
};
bool SummarisePage(fz_context* ctx, fz_document* doc, int pageIndex, TPageInkSummary& out);

}  // namespace engine
