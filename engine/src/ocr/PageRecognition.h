// Text recognition of one page read from a PDF: whether it runs, and what
// it changes in the page as extracted.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "layout/PageExtract.h"
#include "layout/RawPage.h"
#include "ocr/OcrResult.h"
#include "ocr/OcrSettings.h"
#include "ocr/Recogniser.h"
#include "pdf/PagePictures.h"

namespace engine {

// Resolution pages are drawn at for recognition.
constexpr float kRecognitionDpi = 300.0f;
// Pages whose words' mean confidence lies below this stay pictures.
constexpr float kMinMeanConfidence = 50.0f;
// Pages where fewer words are found (photos, drawings) stay as they are.
constexpr size_t kMinRecognisedWords = 8;

// Whether `mode` asks for a page with this summary to be recognised.
bool WantsRecognition(TOcrMode mode, const TPageInkSummary& summary);

// Share of a page picture's pixels darker than mid-grey above which the page
// is a picture (a cover, a photo) rather than a scanned document: scans of
// text and forms, figures included, stay far below it.
constexpr float kMaxScanDarkShare = 0.5f;

// Whether more than `kMaxScanDarkShare` of `picture` is dark.
bool MostlyDark(const TGreyImage& picture);

enum class TRecognition {
    kText,     // the page's text is the recognised text
    kUnread,   // nothing recognisable, or too unsure: the page is unchanged
    kAborted,  // stopped from outside
};

// Recognises `picture`, the whole page drawn by RenderGreyPage, and on
// success puts the words in place of the page's text. The page's images
// (the scan) go; the parts the layout analysis calls pictures come back as
// images cut from `drawColour`'s picture of the page, so photos, figures
// and stamps stay. A failure or a low confidence is a note on the page.
TRecognition RecognisePage(const TGreyImage& picture, const std::string& languages, TRecogniser& recogniser,
                           const int* abort, const std::function<bool(float dpi, TRaster&)>& drawColour,
                           TRawPage& page);

// The figures found on a picture at `dpi` that are large enough to be
// content rather than specks, in page points.
std::vector<TRawRect> FigureAreas(const TOcrResult& result, float dpi);

}  // namespace engine
