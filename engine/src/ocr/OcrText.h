// Recognised words as the page's text: characters in page points, on
// straight baselines, in a plain substitute font, so line, column and
// paragraph finding treat them like a PDF's own text.
#pragma once

#include "layout/RawPage.h"
#include "ocr/OcrResult.h"

namespace engine {

// The slant of the text lines in the picture (radians, y downward): the
// median over the words' baselines; 0 when there are none.
float TextSkew(const TOcrResult& result);

// Replaces the page's text by the words of `result`, recognised on a
// picture of the whole page at `dpi`. Pictures taken at a slant are turned
// straight about the page's centre.
void SetRecognisedText(const TOcrResult& result, float dpi, int pictureWidth, int pictureHeight, TRawPage& page);

// The words' mean confidence (0..100), weighted by their length.
float MeanConfidence(const TOcrResult& result);

}  // namespace engine
