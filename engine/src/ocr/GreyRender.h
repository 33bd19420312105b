// The page picture recognition reads: the page as it is shown (its own
// rotation applied), in grey.
#pragma once

#include <mupdf/fitz.h>

#include <string>

#include "ocr/OcrResult.h"

namespace engine {

// Draws page pageIndex (0-based) at `dpi`, lowered for pages so large that
// the picture would pass a bound; out.dpi is the resolution used. False with
// a message when the page cannot be drawn.
bool RenderGreyPage(fz_context* ctx, fz_document* doc, int pageIndex, float dpi, TGreyImage& out,
                    std::string& error);

}  // namespace engine
