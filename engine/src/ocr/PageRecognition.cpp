/*
 * Decides whether a page is recognised and, when it is, replaces the page's extracted text with
 * the recognised words. RecognisePage runs the recogniser on the grey page picture and keeps the
 * result only if it passes the word-count and mean-confidence gates. It then writes the words into
 * the page and drops the page's images. Only the figure blocks the recogniser found come back, cut
 * as JPEGs from a colour drawing of the page. Failures leave notes on the page rather than raising
 * errors.
 */
#include "ocr/PageRecognition.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "layout/JpegWriter.h"
#include "ocr/OcrText.h"
#include "pdf/PageNotes.h"
#include "pdf/PdfProbe.h"

namespace engine {
namespace {

// Figures smaller than this (inches) are specks, rules or noise.
constexpr float kMinFigureSide = 0.4f;
constexpr float kMinFigureArea = 1.0f;
// Figures are cut from a colour picture at this resolution.
constexpr float kFigureDpi = 150.0f;
constexpr int kFigureJpegQuality = 85;

// Cuts `area` (points) out of `colour`, drawn at `dpi`, as a JPEG image.
bool CutFigure(const TRaster& colour, float dpi, const TRawRect& area, TRawImage& out) {
    // Converts points to pixels: at 150 dpi the scale is about 2.083, so an area from x 72 to 144
    // pt becomes pixels 150 to 300. Floor and ceil round outward so the cut covers the whole area,
    // and the clamps keep it inside the raster.
    const float scale = dpi / 72.0f;
    const int x0 = std::clamp(static_cast<int>(std::floor(area.x0 * scale)), 0, colour.width);
    const int y0 = std::clamp(static_cast<int>(std::floor(area.y0 * scale)), 0, colour.height);
    const int x1 = std::clamp(static_cast<int>(std::ceil(area.x1 * scale)), 0, colour.width);
    const int y1 = std::clamp(static_cast<int>(std::ceil(area.y1 * scale)), 0, colour.height);
    if (x1 <= x0 || y1 <= y0) return false;
    // Only the start is offset: the encoder walks the rest with the full raster's stride, so no
    // copy of the region is made.
    const uint8_t* first = colour.samples.data() + static_cast<size_t>(y0) * static_cast<size_t>(colour.stride) +
                           static_cast<size_t>(x0) * static_cast<size_t>(colour.components);
    if (!EncodeJpeg(first, x1 - x0, y1 - y0, colour.components, colour.stride, kFigureJpegQuality, out.jpeg))
        return false;
    // The box is rebuilt from the rounded pixel edges, so it can be slightly larger than the area
    // asked for.
    out.box = TRawRect{x0 / scale, y0 / scale, x1 / scale, y1 / scale};
    out.pixelWidth = static_cast<uint32_t>(x1 - x0);
    out.pixelHeight = static_cast<uint32_t>(y1 - y0);
    return true;
}

}  // namespace

bool WantsRecognition(TOcrMode mode, const TPageInkSummary& summary) {
    switch (mode) {
        case TOcrMode::kOff:
            return false;
        case TOcrMode::kOn:
            return true;
        case TOcrMode::kAuto:
            // A scan that carries a recognised text layer keeps it.
            return PageLooksScanned(summary) && summary.hiddenChars == 0;
    }
    return false;
}

bool MostlyDark(const TGreyImage& picture) {
    // Every fourth pixel of every fourth row is sample enough.
    size_t dark = 0, seen = 0;
    const size_t width = static_cast<size_t>(std::max(picture.width, 0));
    for (size_t y = 0; y < static_cast<size_t>(std::max(picture.height, 0)); y += 4)
        for (size_t x = 0; x < width; x += 4) {
            const size_t at = y * width + x;
            // A pixel buffer shorter than width times height ends the row early instead of reading
            // past it. An empty picture leaves seen at zero, so the result is false.
            if (at >= picture.pixels.size()) break;
            ++seen;
            if (picture.pixels[at] < 160) ++dark;
        }
    // Grey below 160 counts as dark; with kMaxScanDarkShare at 0.5, 51 dark of 100 sampled gives
    // true and exactly 50 gives false.
    return seen > 0 && static_cast<float>(dark) > kMaxScanDarkShare * static_cast<float>(seen);
}

std::vector<TRawRect> FigureAreas(const TOcrResult& result, float dpi) {
    std::vector<TRawRect> areas;
    if (dpi <= 0) return areas;
    for (const TPixelBox& box : result.figures) {
        // Converts pixels to inches: at 300 dpi a 600 x 300 px box is 2 x 1 in with area 2, so it
        // is kept and stored as 144 x 72 pt. A 150 x 300 px box is 0.5 x 1 in with area 0.5, so it
        // is dropped.
        const float w = box.Width() / dpi, h = box.Height() / dpi;
        if (w < kMinFigureSide || h < kMinFigureSide || w * h < kMinFigureArea) continue;
        const float k = 72.0f / dpi;
        areas.push_back(TRawRect{box.x0 * k, box.y0 * k, box.x1 * k, box.y1 * k});
    }
    return areas;
}

TRecognition RecognisePage(const TGreyImage& picture, const std::string& languages, TRecogniser& recogniser,
                           const int* abort, const std::function<bool(float dpi, TRaster&)>& drawColour,
                           TRawPage& page) {
    TOcrResult result;
    std::string error;
    if (!recogniser.Recognise(picture, languages, abort, result, error)) {
        // An aborted run adds no note; only a real failure is explained on the page.
        if (abort && *abort) return TRecognition::kAborted;
        AddPageNote(page.notes, "text not recognised", error.c_str());
        return TRecognition::kUnread;
    }
    // Too few words returns unread without a note, leaving the scan as it is.
    if (result.words.size() < kMinRecognisedWords) return TRecognition::kUnread;
    const float confidence = MeanConfidence(result);
    if (confidence < kMinMeanConfidence) {
        char reason[96];
        std::snprintf(reason, sizeof reason, "mean confidence %.0f below %.0f, kept as a picture", confidence,
                      kMinMeanConfidence);
        AddPageNote(page.notes, "text not recognised", reason);
        return TRecognition::kUnread;
    }

    SetRecognisedText(result, picture.dpi, picture.width, picture.height, page);
    // The scan would show the text a second time behind the recognised one.
    page.images.clear();
    const std::vector<TRawRect> figures = FigureAreas(result, picture.dpi);
    if (figures.empty()) return TRecognition::kText;
    TRaster colour;
    if (!drawColour(kFigureDpi, colour)) {
        AddPageNote(page.notes, "picture parts dropped", "page not drawn");
        return TRecognition::kText;
    }
    // A very large page may have been drawn at less than asked.
    const float colourDpi = page.width > 0 ? static_cast<float>(colour.width) * 72.0f / page.width : kFigureDpi;
    for (const TRawRect& area : figures) {
        TRawImage image;
        // A figure that cannot be cut is skipped without a note; the others still come back, each
        // taking the page's next z value in the order found.
        if (!CutFigure(colour, colourDpi, area, image)) continue;
        image.z = page.nextZ++;
        page.images.push_back(std::move(image));
    }
    return TRecognition::kText;
}

}  // namespace engine
