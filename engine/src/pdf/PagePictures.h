// Pictures of a PDF page for image output: the whole page rendered, or the
// images the page draws, each as the PDF holds it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/PdfSource.h"

namespace engine {

// 8-bit samples, rows `stride` bytes apart: grey (1), RGB (3) or RGBA (4).
struct TRaster {
    int width = 0;
    int height = 0;
    int components = 3;
    int stride = 0;
    std::vector<uint8_t> samples;
};

// A picture's pixels are bounded so a 200-inch page cannot exhaust memory.
inline constexpr int64_t kMaxPicturePixels = 100'000'000;
inline constexpr int kMaxPictureSide = 20'000;

// Renders page pageIndex (0-based) in RGB at `dpi`, lowered when the picture
// would pass the bounds above (`note` then says so). False with the reason.
bool RenderPageRaster(const TPdfSource& source, int pageIndex, float dpi, TRaster& out, std::string& error,
                      std::string& note);

// One image a page draws: `encoded` holds the file as the PDF stores it
// (extension "jpg" or "jp2") when it can stand alone; otherwise `raster`
// holds its pixels (extension "png"), with its soft mask as alpha, and a
// stencil mask painted in the colour it was drawn with.
struct TPageImage {
    std::string extension;
    std::vector<uint8_t> encoded;
    TRaster raster;
};

// The images page pageIndex draws, each once, in drawing order. Images
// larger than the bounds above are left out with a line in `limits`, those
// after the first 5000 of a page with `beyondCount` saying how many, images
// that cannot be decoded with a line in `damage`. False with the reason when
// the page cannot be run.
bool ExtractPageImages(const TPdfSource& source, int pageIndex, std::vector<TPageImage>& out,
                       std::vector<std::string>& limits, std::string& beyondCount, std::vector<std::string>& damage,
                       std::string& error);

}  // namespace engine
