/*
 * Draws one page into an 8-bit grey picture for recognition using MuPDF. The page is loaded and
 * bounded, the resolution is lowered when needed so the pixel count stays under kMaxPixels, the
 * page is drawn into a grey pixmap without alpha, and its rows are copied into the TGreyImage.
 * MuPDF calls run through FzCall, so their errors come back as messages, and the page and pixmap
 * are dropped on each return path.
 */
#include "ocr/GreyRender.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pdf/FzGuard.h"

namespace engine {
namespace {

// About an A0 sheet at 300 dpi.
constexpr double kMaxPixels = 140e6;

}  // namespace

bool RenderGreyPage(fz_context* ctx, fz_document* doc, int pageIndex, float dpi, TGreyImage& out,
                    std::string& error) {
    fz_page* page = nullptr;
    fz_pixmap* pix = nullptr;
    fz_rect bounds = fz_empty_rect;
    TFzError fz;
    if (!FzCall(ctx, fz, [&]() noexcept {
            page = fz_load_page(ctx, doc, pageIndex);
            bounds = fz_bound_page(ctx, page);
        })) {
        fz_drop_page(ctx, page);
        error = fz.message;
        return false;
    }
    // Area in square inches: a 612x792 pt page gives 8.5 x 11 = 93.5.
    const double area = static_cast<double>(bounds.x1 - bounds.x0) * (bounds.y1 - bounds.y0) / (72.0 * 72.0);
    if (area <= 0) {
        fz_drop_page(ctx, page);
        error = "empty page";
        return false;
    }
    // The cap keeps width times height at most kMaxPixels: for 93.5 square inches it is about 1223
    // dpi, so 300 stays; an A0 sheet of about 1549 square inches caps near 300.
    const float used = static_cast<float>(std::min<double>(dpi, std::sqrt(kMaxPixels / area)));
    const bool drawn = FzCall(ctx, fz, [&]() noexcept {
        // The last argument 0 asks for no alpha, so each pixel is one grey byte.
        pix = fz_new_pixmap_from_page(ctx, page, fz_scale(used / 72, used / 72), fz_device_gray(ctx), 0);
    });
    fz_drop_page(ctx, page);
    if (!drawn) {
        error = fz.message;
        return false;
    }
    try {
        out.width = fz_pixmap_width(ctx, pix);
        out.height = fz_pixmap_height(ctx, pix);
        out.dpi = used;
        // The stride can exceed the width, so rows are copied one at a time, leaving out any
        // padding.
        const int stride = static_cast<int>(fz_pixmap_stride(ctx, pix));
        const unsigned char* samples = fz_pixmap_samples(ctx, pix);
        out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
        for (int y = 0; y < out.height; ++y)
            std::memcpy(out.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(out.width),
                        samples + static_cast<size_t>(y) * static_cast<size_t>(stride), static_cast<size_t>(out.width));
    } catch (...) {
        // The pixmap is dropped before the exception passes on.
        fz_drop_pixmap(ctx, pix);
        throw;
    }
    fz_drop_pixmap(ctx, pix);
    return true;
}

}  // namespace engine
