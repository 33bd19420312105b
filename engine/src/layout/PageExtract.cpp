/*
 * Reads one page through MuPDF into a TRawPage. ExtractPage records the page once into a display
 * list, then replays that list twice: into structured text, which CollectText copies into raw
 * blocks, lines and characters, and into TCaptureDevice, whose callbacks turn paths and images
 * into TRawPath and TRawImage entries numbered in drawing order by `nextZ`. Links are read last.
 * Each MuPDF call runs inside FzCall, and callbacks catch everything through Guarded, so a failed
 * step becomes a page note instead of lost work. SummarisePage makes a single cheaper pass that
 * only counts visible and hidden characters and how much of the page images cover.
 */
#include "layout/PageExtract.h"

#include <mupdf/fitz.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>

#include "com/Log.h"
#include "layout/JpegWriter.h"
#include "pdf/FzGuard.h"
#include "pdf/PageNotes.h"

namespace engine {
namespace {

// Drawn objects beyond these counts on one page are dropped. Paths are read
// far beyond what the output may carry (TLayoutSettings::maxShapes): a
// table's rules alone may be thousands of pieces, and leave the drawing.
constexpr size_t kMaxPathsPerPage = 20000;
// Images past this count are not captured; each one only raises `droppedImages`.
constexpr size_t kMaxImagesPerPage = 400;
// Images smaller than this (points, either side) are not kept.
constexpr float kMinImageSide = 1.0f;
// Re-encoded images: resolution bounds (pixels per point) and longest side.
constexpr float kMinImageScale = 1.0f;
// 300/72 pixels per point is 300 pixels per inch, since a point is 1/72 inch.
constexpr float kMaxImageScale = 300.0f / 72.0f;
// Cap on the longer pixel side after the resolution bound; ChoosePixelSize shrinks both sides in
// proportion to meet it.
constexpr int kMaxImagePixels = 2400;
constexpr int kJpegQuality = 85;
// A filled white area covering this share of the page is the page's
// background, not content.
constexpr float kBackgroundCover = 0.9f;

// Copies the corners unchanged; no normalising of inverted or infinite rectangles.
TRawRect FromFz(fz_rect r) { return TRawRect{r.x0, r.y0, r.x1, r.y1}; }

// Device and path-walker callbacks run between MuPDF's frames: no exception
// may leave them, and what fails inside becomes a note on the page.
void NoteFailure(TRawPage& page, const char* what, const char* reason) noexcept {
    // Keeps any exception from the note itself inside this function, so NoteFailure can be
    // noexcept.
    try {
        AddPageNote(page.notes, what, reason);
    } catch (...) {
        // Out of memory: only the note is lost; the page goes on.
    }
}

// Runs `work` and turns any exception into a page note tagged `what`; being noexcept, nothing
// unwinds through MuPDF's C frames that called the device or walker.
template <class TWork>
void Guarded(TRawPage& page, const char* what, TWork&& work) noexcept {
    try {
        work();
    } catch (const std::exception& e) {
        NoteFailure(page, what, e.what());
    } catch (...) {
        NoteFailure(page, what, "unknown exception");
    }
}

// Converts `color` in `cs` to device RGB and packs it as 0xRRGGBB; with no colourspace or colour
// it gives black. For example, {1, 0.5, 0} gives bytes 255, 128, 0, which is 0xFF8000.
uint32_t ToRgb(fz_context* ctx, TRawPage& page, fz_colorspace* cs, const float* color, fz_color_params params) {
    float rgb[3] = {0, 0, 0};
    TFzError error;
    auto convert = [&]() noexcept { fz_convert_color(ctx, cs, color, fz_device_rgb(ctx), rgb, nullptr, params); };
    // A failed conversion falls back to black and is noted rather than dropping the drawing.
    if (cs && color && !FzCall(ctx, error, convert)) {
        rgb[0] = rgb[1] = rgb[2] = 0;
        AddPageNote(page.notes, "colour taken as black", error.message);
    }
    // Clamps first so out-of-range components cannot spill into the neighbouring byte; the +0.5
    // rounds, so 0.5 becomes 128.
    auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return (byte(rgb[0]) << 16) | (byte(rgb[1]) << 8) | byte(rgb[2]);
}

// Never a control character or an unpaired surrogate in the page model.
char32_t CleanCodePoint(int c) {
    // A tab becomes a space, so word gaps survive; other C0 and C1 controls, surrogate halves and
    // values past U+10FFFF become U+FFFD.
    if (c == '\t') return ' ';
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0xFFFD;
    return static_cast<char32_t>(c);
}

// ---- our device: paths and images, with the drawing order as z ----

struct TCaptureDevice {
    // Callbacks cast the fz_device pointer back to this struct, so `super` has to stay the first
    // member.
    fz_device super;
    // The page that paths and images are appended to, and whose `nextZ` gives them z.
    TRawPage* page;
    // Page rectangle in the translated space, used to clip image boxes.
    fz_rect pageRect;
};

// State of one fz_walk_path call. `path` is the subpath being built, `start` is where it began
// (the target of a close), `current` is the pen, `style` is the template copied into each new
// subpath and `out` collects the finished subpaths.
struct TPathWalk {
    std::unique_ptr<TRawPath> path;
    fz_matrix ctm;
    fz_point start, current;
    bool open;
    std::vector<TRawPath>* out;
    const TRawPath* style;
    TRawPage* page;
};

// Hands a subpath with at least one segment to `out` and clears `path`, so the next segment begins
// a new subpath. A subpath with no segments, such as a lone moveto, is discarded.
void FlushSubpath(TPathWalk* w, bool closed) {
    if (!w->path) return;
    if (!w->path->segments.empty()) {
        w->path->closed = closed || w->path->closed;
        w->out->push_back(std::move(*w->path));
    }
    w->path.reset();
}

// Each new subpath copies the fill, stroke and width of the style, then empties its segments.
void BeginSubpath(TPathWalk* w) {
    if (!w->path) {
        w->path = std::make_unique<TRawPath>(*w->style);
        w->path->segments.clear();
    }
}

// A straight segment fills only p[0..1] and p[6..7]; the control slots p[2..5] are left unset, and
// SegmentsBox skips them when `curve` is false.
void AddLine(TPathWalk* w, fz_point to) {
    BeginSubpath(w);
    TRawSegment s;
    s.p[0] = w->current.x, s.p[1] = w->current.y, s.p[6] = to.x, s.p[7] = to.y;
    w->path->segments.push_back(s);
    w->current = to;
}

// A moveto ends the current subpath as open and starts the next one at the transformed point.
void WalkMoveTo(fz_context*, void* arg, float x, float y) {
    auto* w = static_cast<TPathWalk*>(arg);
    Guarded(*w->page, "path cut", [&] {
        FlushSubpath(w, false);
        w->start = w->current = fz_transform_point_xy(x, y, w->ctm);
    });
}
void WalkLineTo(fz_context*, void* arg, float x, float y) {
    auto* w = static_cast<TPathWalk*>(arg);
    Guarded(*w->page, "path cut", [&] { AddLine(w, fz_transform_point_xy(x, y, w->ctm)); });
}
// Stores start, both control points and end in MuPDF's transformed space, in the same eight-slot
// layout as a line.
void WalkCurveTo(fz_context*, void* arg, float x1, float y1, float x2, float y2, float x3, float y3) {
    auto* w = static_cast<TPathWalk*>(arg);
    Guarded(*w->page, "path cut", [&] {
        BeginSubpath(w);
        fz_point c1 = fz_transform_point_xy(x1, y1, w->ctm);
        fz_point c2 = fz_transform_point_xy(x2, y2, w->ctm);
        fz_point to = fz_transform_point_xy(x3, y3, w->ctm);
        TRawSegment s;
        s.curve = true;
        float p[8] = {w->current.x, w->current.y, c1.x, c1.y, c2.x, c2.y, to.x, to.y};
        std::memcpy(s.p, p, sizeof p);
        w->path->segments.push_back(s);
        w->current = to;
    });
}
// Adds the closing edge when the pen is not already back at the start, so the stored outline is
// complete, then flushes the subpath as closed and returns the pen to the start.
void WalkClose(fz_context*, void* arg) {
    auto* w = static_cast<TPathWalk*>(arg);
    Guarded(*w->page, "path cut", [&] {
        if (w->path && (w->current.x != w->start.x || w->current.y != w->start.y)) AddLine(w, w->start);
        FlushSubpath(w, true);
        w->current = w->start;
    });
}

// Only moveto, lineto, curveto and closepath are supplied; the remaining entries are left null.
const fz_path_walker kPathWalker = {WalkMoveTo, WalkLineTo, WalkCurveTo, WalkClose,
                                    nullptr,    nullptr,    nullptr,     nullptr};

// Bounds a subpath by its endpoints and, for curves, by its control points too. The box can
// therefore be larger than the curve itself, but it always contains it.
TRawRect SegmentsBox(const std::vector<TRawSegment>& segs) {
    TRawRect box{1e30f, 1e30f, -1e30f, -1e30f};
    for (const TRawSegment& s : segs)
        for (int i = 0; i < 8; i += 2) {
            if (!s.curve && (i == 2 || i == 4)) continue;
            box.x0 = std::min(box.x0, s.p[i]), box.x1 = std::max(box.x1, s.p[i]);
            box.y0 = std::min(box.y0, s.p[i + 1]), box.y1 = std::max(box.y1, s.p[i + 1]);
        }
    return box;
}

// Only a white fill with no stroke counts, and only its part inside the page is measured. On a
// 600x800 page (area 480000), a white rectangle 600x760 covers 456000, which is at least 0.9 x
// 480000 = 432000, so it is background.
bool IsPageBackground(const TRawPath& p, const TRawPage& page) {
    if (!p.filled || p.stroked || p.fillRgb != 0xFFFFFF) return false;
    float pageArea = page.width * page.height;
    float w = std::min(p.box.x1, page.width) - std::max(p.box.x0, 0.0f);
    float h = std::min(p.box.y1, page.height) - std::max(p.box.y0, 0.0f);
    return pageArea > 0 && w > 0 && h > 0 && w * h >= kBackgroundCover * pageArea;
}

// Splits one drawn path into its subpaths, gives each a box and a z, and appends those that land
// on the page. The entry check drops the whole path, counted as one, once the cap is already
// reached.
void CapturePath(fz_context* ctx, TCaptureDevice* dev, const fz_path* path, fz_matrix ctm, const TRawPath& style) {
    TRawPage& page = *dev->page;
    if (page.paths.size() >= kMaxPathsPerPage) {
        ++page.droppedPaths;
        return;
    }
    std::vector<TRawPath> pieces;
    // Pen at the origin and no open subpath until the first segment.
    TPathWalk w{nullptr, ctm, {0, 0}, {0, 0}, true, &pieces, &style, &page};
    TFzError error;
    // If the walk fails, the subpaths gathered so far are discarded along with the rest of the
    // path.
    if (!FzCall(ctx, error, [&]() noexcept { fz_walk_path(ctx, path, &kPathWalker, &w); })) {
        AddPageNote(page.notes, "path dropped", error.message);
        return;
    }
    // Keeps a last subpath that never ended with closepath.
    FlushSubpath(&w, false);
    // z advances only after a piece is kept, so skipped pieces cost no number and the kept pieces
    // of one path get consecutive z.
    uint32_t z = page.nextZ++;
    for (TRawPath& p : pieces) {
        p.box = SegmentsBox(p.segments);
        p.z = z;
        // Printer's marks and other drawing outside the page are never seen.
        if (p.box.x1 < 0 || p.box.y1 < 0 || p.box.x0 > page.width || p.box.y0 > page.height) continue;
        if (IsPageBackground(p, page)) continue;
        // The cap can be hit partway through one path's pieces; that counts one drop and the
        // remaining pieces are not counted.
        if (page.paths.size() >= kMaxPathsPerPage) {
            ++page.droppedPaths;
            break;
        }
        page.paths.push_back(std::move(p));
        // Each subpath is its own shape, each with a z of its own.
        z = page.nextZ++;
    }
}

// Fully transparent fills draw nothing and are skipped. The even-odd flag is not read.
void DevFillPath(fz_context* ctx, fz_device* d, const fz_path* path, int, fz_matrix ctm, fz_colorspace* cs,
                 const float* color, float alpha, fz_color_params params) {
    if (alpha <= 0) return;
    auto* dev = reinterpret_cast<TCaptureDevice*>(d);
    Guarded(*dev->page, "path dropped", [&] {
        TRawPath style;
        style.filled = true;
        style.fillRgb = ToRgb(ctx, *dev->page, cs, color, params);
        CapturePath(ctx, dev, path, ctm, style);
    });
}

void DevStrokePath(fz_context* ctx, fz_device* d, const fz_path* path, const fz_stroke_state* stroke,
                   fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
    if (alpha <= 0) return;
    auto* dev = reinterpret_cast<TCaptureDevice*>(d);
    Guarded(*dev->page, "path dropped", [&] {
        TRawPath style;
        style.stroked = true;
        style.strokeRgb = ToRgb(ctx, *dev->page, cs, color, params);
        // sqrt(|det|) is the mean linear scale of the matrix. A matrix scaling both axes by 2 has
        // det 4, giving 2, so a width of 0.5 becomes 1.0. A degenerate matrix (det 0) leaves the
        // width unscaled.
        float scale = std::sqrt(std::fabs(ctm.a * ctm.d - ctm.b * ctm.c));
        style.lineWidth = stroke ? stroke->linewidth * (scale > 0 ? scale : 1) : 1;
        // Any non-empty dash pattern marks the path as dashed; the pattern itself is not kept.
        style.dashed = stroke && stroke->dash_len > 0;
        CapturePath(ctx, dev, path, ctm, style);
    });
}

// Pixel size for re-encoding an image shown at `box`: about its own
// resolution, within bounds.
void ChoosePixelSize(const fz_image* image, const TRawRect& box, int& pw, int& ph) {
    // Native resolution is sqrt(pixel area / box area). A 1200x900 image in a 300x225 box gives
    // sqrt(1080000/67500) = 4 pixels per point, inside the bounds, so it stays 1200x900. A
    // 4000x4000 image in a 1000x1000 box also gives 4, and 4000 then shrinks to 2400x2400.
    float bw = std::max(box.Width(), 1.0f), bh = std::max(box.Height(), 1.0f);
    float native = std::sqrt(static_cast<float>(image->w) * image->h / (bw * bh));
    float scale = std::clamp(native, kMinImageScale, kMaxImageScale);
    pw = std::max(1, static_cast<int>(bw * scale + 0.5f));
    ph = std::max(1, static_cast<int>(bh * scale + 0.5f));
    int longest = std::max(pw, ph);
    if (longest > kMaxImagePixels) {
        pw = std::max(1, pw * kMaxImagePixels / longest);
        ph = std::max(1, ph * kMaxImagePixels / longest);
    }
}

// The image's own JPEG bytes, when they can stand as they are: plain grey or
// RGB DCT data, no mask, drawn upright and unflipped.
bool TakeOriginalJpeg(fz_context* ctx, fz_image* image, fz_matrix ctm, TRawImage& out) {
    // Masked images, stencils, images with a decode array and images without a colourspace must be
    // drawn to look right, so their compressed bytes cannot be reused.
    if (image->mask || image->imagemask || image->use_decode || !image->colorspace) return false;
    if (image->n != 1 && image->n != 3) return false;
    // Only a diagonal matrix with positive scales places the image upright without rotation or
    // flip.
    if (ctm.b != 0 || ctm.c != 0 || ctm.a <= 0 || ctm.d <= 0) return false;
    fz_compressed_buffer* cbuf = nullptr;
    unsigned char* data = nullptr;
    size_t len = 0;
    TFzError error;
    // `data` points into the image's own buffer; it is copied into `out.jpeg` before returning.
    bool read = FzCall(ctx, error, [&]() noexcept {
        cbuf = fz_compressed_image_buffer(ctx, image);
        if (cbuf && cbuf->buffer) len = fz_buffer_storage(ctx, cbuf->buffer, &data);
    });
    if (!read) return false;  // redrawn instead, which notes its own failure
    if (!cbuf || cbuf->params.type != FZ_IMAGE_JPEG || !cbuf->buffer) return false;
    // Three-component JPEG data marked with colour transform 0 is redrawn rather than copied.
    if (cbuf->params.u.jpeg.color_transform == 0 && image->n == 3) return false;
    // 0xFF 0xD8 is the JPEG start-of-image marker.
    if (!data || len < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
    out.jpeg.assign(data, data + len);
    out.pixelWidth = static_cast<uint32_t>(image->w);
    out.pixelHeight = static_cast<uint32_t>(image->h);
    return true;
}

// The image drawn through `place` onto a white RGB pixmap of pw x ph (soft
// mask and stencil colour applied); null with the error on failure.
fz_pixmap* DrawImageOnWhite(fz_context* ctx, fz_image* image, fz_matrix place, int pw, int ph,
                            fz_colorspace* stencilCs, const float* stencilColor, fz_color_params params,
                            TFzError& error) {
    // On success the caller owns the returned pixmap; on failure the pixmap is freed here and null
    // is returned.
    fz_pixmap* pix = nullptr;
    fz_device* draw = nullptr;
    bool drawn = FzCall(ctx, error, [&]() noexcept {
        pix = fz_new_pixmap(ctx, fz_device_rgb(ctx), pw, ph, nullptr, 0);
        // Clearing to 255 gives white, so transparent or masked-out parts come out white in the
        // JPEG.
        fz_clear_pixmap_with_value(ctx, pix, 255);
        draw = fz_new_draw_device(ctx, fz_identity, pix);
        // A stencil is filled with its colour, or with black in grey when no stencil colour is
        // given, as for an image mask reached through DevFillImage.
        if (image->imagemask || stencilCs) {
            float black[1] = {0};
            fz_fill_image_mask(ctx, draw, image, place, stencilCs ? stencilCs : fz_device_gray(ctx),
                               stencilCs ? stencilColor : black, 1, params);
        } else if (image->mask) {
            // The soft mask is an alpha image: clip by it, as the PDF
            // interpreter does.
            fz_clip_image_mask(ctx, draw, image->mask, place, fz_rect_from_irect(fz_pixmap_bbox(ctx, pix)));
            fz_fill_image(ctx, draw, image, place, 1, params);
            fz_pop_clip(ctx, draw);
        } else {
            fz_fill_image(ctx, draw, image, place, 1, params);
        }
        fz_close_device(ctx, draw);
    });
    // The device is freed whether drawing succeeded or not.
    fz_drop_device(ctx, draw);
    if (!drawn) {
        fz_drop_pixmap(ctx, pix);
        pix = nullptr;
    }
    return pix;
}

// Draws the image as it appears on the page (rotation, flips, soft mask and
// stencil colour applied) onto white, then encodes it.
void RedrawAsJpeg(fz_context* ctx, TRawPage& page, fz_image* image, fz_matrix ctm, const TRawRect& box,
                  fz_colorspace* stencilCs, const float* stencilColor, fz_color_params params, TRawImage& out) {
    // Redraws the image at the pixel size ChoosePixelSize picks for its box and encodes it into
    // `out.jpeg`. On failure `out.jpeg` stays empty, so CaptureImage drops the image.
    int pw = 0, ph = 0;
    ChoosePixelSize(image, box, pw, ph);
    // `place` maps the image's unit square onto the page, moves the box corner to 0,0, then
    // stretches the box to pw x ph. With box.x0 = 100, width 200 and pw 400, page x 100 maps to
    // pixel 0 and 300 to pixel 400.
    fz_matrix place = fz_concat(ctm, fz_translate(-box.x0, -box.y0));
    place = fz_concat(place, fz_scale(pw / std::max(box.Width(), 1e-3f), ph / std::max(box.Height(), 1e-3f)));
    TFzError error;
    // Records the note count so notes raised while drawing can be told apart from earlier ones.
    size_t notesBefore = page.notes.size();
    fz_pixmap* pix = DrawImageOnWhite(ctx, image, place, pw, ph, stencilCs, stencilColor, params, error);
    // MuPDF leaves an image it cannot decode blank and goes on.
    ExplainRaisedSince(page.notes, notesBefore, "image damaged");
    if (!pix) {
        AddPageNote(page.notes, "image not drawn", error.message);
        return;
    }
    // The pixmap is dropped however the encoding ends.
    bool ok = false;
    // The pixmap is freed before an exception is rethrown to Guarded in the device callback.
    try {
        ok = EncodeJpeg(fz_pixmap_samples(ctx, pix), pw, ph, 3, fz_pixmap_stride(ctx, pix), kJpegQuality, out.jpeg);
    } catch (...) {
        fz_drop_pixmap(ctx, pix);
        throw;
    }
    fz_drop_pixmap(ctx, pix);
    if (ok) {
        out.pixelWidth = static_cast<uint32_t>(pw);
        out.pixelHeight = static_cast<uint32_t>(ph);
    } else {
        AddPageNote(page.notes, "image not encoded", "JPEG encoder failed");
    }
}

// Captures one drawn image with its visible box and next z, as the original JPEG bytes when
// TakeOriginalJpeg allows, otherwise redrawn.
void CaptureImage(fz_context* ctx, TCaptureDevice* dev, fz_image* image, fz_matrix ctm, fz_colorspace* stencilCs,
                  const float* stencilColor, fz_color_params params) {
    TRawPage& page = *dev->page;
    if (page.images.size() >= kMaxImagesPerPage) {
        ++page.droppedImages;
        return;
    }
    // The unit square through `ctm` gives the image's page box, which is then cut to the page.
    fz_rect r = fz_intersect_rect(fz_transform_rect(fz_unit_rect, ctm), dev->pageRect);
    TRawImage img;
    img.box = FromFz(r);
    // Images thinner than a point on either side are skipped before any z is used.
    if (img.box.Width() < kMinImageSide || img.box.Height() < kMinImageSide) return;
    // z is taken before encoding, so an image that then fails to encode leaves its number unused.
    img.z = page.nextZ++;
    // An image cut by the page edge is redrawn at its visible box so that
    // the picture matches the box.
    bool clipped = !fz_contains_rect(dev->pageRect, fz_transform_rect(fz_unit_rect, ctm));
    // Stencils and images cut by the page edge are always redrawn; otherwise the original bytes
    // are tried first and redrawing is the fallback.
    if (stencilCs || clipped || !TakeOriginalJpeg(ctx, image, ctm, img))
        RedrawAsJpeg(ctx, page, image, ctm, img.box, stencilCs, stencilColor, params, img);
    // Kept only when some JPEG bytes were produced.
    if (!img.jpeg.empty()) page.images.push_back(std::move(img));
}

void DevFillImage(fz_context* ctx, fz_device* d, fz_image* image, fz_matrix ctm, float alpha,
                  fz_color_params params) {
    if (alpha <= 0) return;
    auto* dev = reinterpret_cast<TCaptureDevice*>(d);
    Guarded(*dev->page, "image dropped", [&] { CaptureImage(ctx, dev, image, ctm, nullptr, nullptr, params); });
}

void DevFillImageMask(fz_context* ctx, fz_device* d, fz_image* image, fz_matrix ctm, fz_colorspace* cs,
                      const float* color, float alpha, fz_color_params params) {
    // A mask with no colourspace has no colour to fill with and is skipped.
    if (alpha <= 0 || !cs) return;
    auto* dev = reinterpret_cast<TCaptureDevice*>(d);
    Guarded(*dev->page, "image dropped", [&] { CaptureImage(ctx, dev, image, ctm, cs, color, params); });
}

// ---- structured text into raw lines ----

int FontIndex(fz_context* ctx, fz_font* font, TRawPage& page, std::vector<fz_font*>& seen) {
    // Returns an index into page.fonts, adding the font on first sight. Positions in `seen` match
    // page.fonts only because both grow together from empty within one CollectText call.
    if (!font) return -1;
    auto it = std::find(seen.begin(), seen.end(), font);
    if (it != seen.end()) return static_cast<int>(it - seen.begin());
    seen.push_back(font);
    TRawFont f;
    const char* name = fz_font_name(ctx, font);
    f.name = name ? name : "";
    f.bold = fz_font_is_bold(ctx, font) != 0;
    f.italic = fz_font_is_italic(ctx, font) != 0;
    f.serif = fz_font_is_serif(ctx, font) != 0;
    f.monospaced = fz_font_is_monospaced(ctx, font) != 0;
    f.ascender = fz_font_ascender(ctx, font);
    f.descender = fz_font_descender(ctx, font);
    page.fonts.push_back(std::move(f));
    return static_cast<int>(page.fonts.size() - 1);
}

// Copies text blocks only (image blocks are skipped) into raw blocks, lines and characters in
// MuPDF's order. Lines with no characters and blocks with no lines are dropped.
void CollectText(fz_context* ctx, fz_stext_page* stext, TRawPage& page) {
    std::vector<fz_font*> seen;
    for (fz_stext_block* b = stext->first_block; b; b = b->next) {
        if (b->type != FZ_STEXT_BLOCK_TEXT) continue;
        TRawTextBlock block;
        block.box = FromFz(b->bbox);
        for (fz_stext_line* l = b->u.t.first_line; l; l = l->next) {
            TRawLine line;
            line.dirX = l->dir.x, line.dirY = l->dir.y;
            line.box = FromFz(l->bbox);
            for (fz_stext_char* ch = l->first_char; ch; ch = ch->next) {
                TRawChar c;
                c.c = CleanCodePoint(ch->c);
                c.box = FromFz(fz_rect_from_quad(ch->quad));
                c.size = ch->size;
                // Keeps the low 24 bits as 0xRRGGBB; the high byte is dropped.
                c.rgb = static_cast<uint32_t>(ch->color) & 0xFFFFFF;
                c.font = FontIndex(ctx, ch->font, page, seen);
                c.originX = ch->origin.x, c.originY = ch->origin.y;
                // MuPDF gives every character its origin, so its baseline is always known here.
                c.baselineKnown = true;
                line.chars.push_back(c);
            }
            if (!line.chars.empty()) block.lines.push_back(std::move(line));
        }
        if (!block.lines.empty()) page.blocks.push_back(std::move(block));
    }
}

// `links` as loaded by MuPDF; an internal link whose target cannot be found
// is dropped with a note.
void CollectLinks(fz_context* ctx, fz_document* doc, fz_link* links, fz_matrix ctm, TRawPage& out) {
    // Skips links without a URI. Each link rectangle is moved by the page's translation, so it
    // shares the content's coordinates.
    for (fz_link* l = links; l; l = l->next) {
        if (!l->uri) continue;
        TRawLink link;
        link.box = FromFz(fz_transform_rect(l->rect, ctm));
        link.uri = l->uri;
        if (!fz_is_external_link(ctx, l->uri)) {
            int target = 0;
            const char* uri = l->uri;
            TFzError error;
            if (!FzCall(ctx, error, [&]() noexcept {
                    fz_location loc = fz_resolve_link(ctx, doc, uri, nullptr, nullptr);
                    // +1 makes the page number one-based; a lookup that finds no page ends at zero
                    // or below and is dropped below.
                    target = fz_page_number_from_location(ctx, doc, loc) + 1;
                })) {
                AddPageNote(out.notes, "link dropped", error.message);
                continue;
            }
            link.targetPage = target;
            if (link.targetPage <= 0) continue;
        }
        out.links.push_back(std::move(link));
    }
}

// ---- scan summary device ----

struct TSummaryDevice {
    fz_device super;
    TPageInkSummary* summary;
    float pageArea;
    fz_rect pageRect;
};

// Adds up span lengths, that is the glyphs the text object holds.
int CountTextChars(const fz_text* text) {
    int n = 0;
    for (fz_text_span* s = text->head; s; s = s->next) n += s->len;
    return n;
}

void SumFillText(fz_context*, fz_device* d, const fz_text* text, fz_matrix, fz_colorspace*, const float*, float alpha,
                 fz_color_params) {
    // Only text drawn with some opacity counts as visible.
    if (alpha > 0) reinterpret_cast<TSummaryDevice*>(d)->summary->visibleChars += CountTextChars(text);
}
void SumStrokeText(fz_context*, fz_device* d, const fz_text* text, const fz_stroke_state*, fz_matrix, fz_colorspace*,
                   const float*, float alpha, fz_color_params) {
    if (alpha > 0) reinterpret_cast<TSummaryDevice*>(d)->summary->visibleChars += CountTextChars(text);
}
// ignore_text receives text the page positions but does not draw; its glyphs count as hidden.
void SumIgnoreText(fz_context*, fz_device* d, const fz_text* text, fz_matrix) {
    reinterpret_cast<TSummaryDevice*>(d)->summary->hiddenChars += CountTextChars(text);
}
// Adds an image's on-page share to the cover, capped at 1. Overlaps are counted twice: two images
// each covering half the page already give 1.0.
void AddImageCover(TSummaryDevice* dev, fz_matrix ctm) {
    fz_rect r = fz_intersect_rect(fz_transform_rect(fz_unit_rect, ctm), dev->pageRect);
    if (fz_is_empty_rect(r) || dev->pageArea <= 0) return;
    float share = (r.x1 - r.x0) * (r.y1 - r.y0) / dev->pageArea;
    dev->summary->imageCover = std::min(1.0f, dev->summary->imageCover + share);
}
void SumFillImage(fz_context*, fz_device* d, fz_image*, fz_matrix ctm, float, fz_color_params) {
    AddImageCover(reinterpret_cast<TSummaryDevice*>(d), ctm);
}
void SumFillImageMask(fz_context*, fz_device* d, fz_image*, fz_matrix ctm, fz_colorspace*, const float*, float,
                      fz_color_params) {
    AddImageCover(reinterpret_cast<TSummaryDevice*>(d), ctm);
}

}  // namespace

namespace {

// What ExtractPage holds from MuPDF; dropped on every way out (MuPDF's drop
// functions do not throw).
struct TPageHandles {
    // Context for every drop; MuPDF's drop functions accept the null handles left by a step that
    // never ran.
    fz_context* ctx;
    fz_page* page = nullptr;
    fz_display_list* list = nullptr;
    fz_stext_page* stext = nullptr;
    fz_device* dev = nullptr;
    fz_link* links = nullptr;

    // Clears `dev` after freeing it, so each step can create a new device and the destructor never
    // frees one twice.
    void DropDevice() {
        fz_drop_device(ctx, dev);
        dev = nullptr;
    }
    // Frees in reverse order of creation.
    ~TPageHandles() {
        DropDevice();
        fz_drop_link(ctx, links);
        fz_drop_stext_page(ctx, stext);
        fz_drop_display_list(ctx, list);
        fz_drop_page(ctx, page);
    }
};

}  // namespace

// Each MuPDF step runs through FzCall, the C++ work between them outside it.
// A step that fails after the page has been recorded costs only its own
// part of the page, with a note.
bool ExtractPage(fz_context* ctx, fz_document* doc, int pageIndex, fz_cookie* cookie, TRawPage& out,
                 std::string& error) {
    // `h` frees every handle on each return path, including the early failures.
    TPageHandles h{ctx};
    TFzError fz;
    fz_matrix ctm = fz_identity;
    fz_rect pageRect = fz_empty_rect;
    // Reports true once the caller has set the cookie's abort flag.
    auto aborted = [&] { return cookie && cookie->abort; };
    // An abort takes precedence: the error then reads "page aborted" whatever the failing step
    // reported.
    auto fail = [&](const char* reason) {
        error = aborted() ? "page aborted" : reason;
        return false;
    };

    // Step 1: load the page and translate its bounds so the top-left corner is 0,0. Bounds (10,
    // 20, 622, 812) give translate(-10, -20) and a page of 612x792.
    if (!FzCall(ctx, fz, [&]() noexcept {
            h.page = fz_load_page(ctx, doc, pageIndex);
            fz_rect bounds = fz_bound_page(ctx, h.page);
            ctm = fz_translate(-bounds.x0, -bounds.y0);
            pageRect = fz_make_rect(0, 0, bounds.x1 - bounds.x0, bounds.y1 - bounds.y0);
            h.list = fz_new_display_list(ctx, pageRect);
            h.dev = fz_new_list_device(ctx, h.list);
        }))
        return fail(fz.message);
    out.width = pageRect.x1;
    out.height = pageRect.y1;

    // What was recorded before a failure is still read.
    if (!FzCall(ctx, fz, [&]() noexcept {
            fz_run_page(ctx, h.page, h.dev, ctm, cookie);
            fz_close_device(ctx, h.dev);
        })) {
        if (aborted()) return fail(fz.message);
        AddPageNote(out.notes, "page content read in part", fz.message);
    }
    // The list device must be closed and freed before the list is replayed.
    h.DropDevice();
    if (aborted()) return fail("page aborted");

    // Step 3: structured text from the list, clipped to the media box.
    if (!FzCall(ctx, fz, [&]() noexcept {
            h.stext = fz_new_stext_page(ctx, pageRect);
            fz_stext_options options = {};
            options.flags = FZ_STEXT_MEDIABOX_CLIP;
            h.dev = fz_new_stext_device(ctx, h.stext, &options);
            fz_run_display_list(ctx, h.list, h.dev, fz_identity, pageRect, cookie);
            fz_close_device(ctx, h.dev);
        })) {
        if (aborted()) return fail(fz.message);
        AddPageNote(out.notes, "text read in part", fz.message);
    }
    h.DropDevice();
    // Reads whatever text was extracted even when step 3 ended early.
    if (h.stext) CollectText(ctx, h.stext, out);

    // Step 4: only paths and images are captured here; text was taken in step 3, so no text
    // callbacks are set.
    if (!FzCall(ctx, fz, [&]() noexcept {
            auto* capture = fz_new_derived_device(ctx, TCaptureDevice);
            h.dev = &capture->super;
            capture->page = &out;
            capture->pageRect = pageRect;
            h.dev->fill_path = DevFillPath;
            h.dev->stroke_path = DevStrokePath;
            h.dev->fill_image = DevFillImage;
            h.dev->fill_image_mask = DevFillImageMask;
            fz_run_display_list(ctx, h.list, h.dev, fz_identity, pageRect, cookie);
            fz_close_device(ctx, h.dev);
        })) {
        if (aborted()) return fail(fz.message);
        AddPageNote(out.notes, "drawings read in part", fz.message);
    }
    h.DropDevice();
    if (aborted()) return fail("page aborted");

    // Links come last, and failing to read them costs only the links.
    if (FzCall(ctx, fz, [&]() noexcept { h.links = fz_load_links(ctx, h.page); }))
        CollectLinks(ctx, doc, h.links, ctm, out);
    else
        AddPageNote(out.notes, "links dropped", fz.message);
    // True even when parts were lost; the losses are recorded in `out.notes`.
    return true;
}

// Runs the page straight through the summary device, with no display list. It adds to `out`
// without resetting it, so the caller starts it at zero.
bool SummarisePage(fz_context* ctx, fz_document* doc, int pageIndex, TPageInkSummary& out) {
    fz_page* page = nullptr;
    fz_device* dev = nullptr;
    TFzError error;
    bool ok = FzCall(ctx, error, [&]() noexcept {
        page = fz_load_page(ctx, doc, pageIndex);
        fz_rect bounds = fz_bound_page(ctx, page);
        auto* sum = fz_new_derived_device(ctx, TSummaryDevice);
        dev = &sum->super;
        sum->summary = &out;
        sum->pageRect = bounds;
        sum->pageArea = (bounds.x1 - bounds.x0) * (bounds.y1 - bounds.y0);
        dev->fill_text = SumFillText;
        dev->stroke_text = SumStrokeText;
        dev->ignore_text = SumIgnoreText;
        dev->fill_image = SumFillImage;
        dev->fill_image_mask = SumFillImageMask;
        fz_run_page(ctx, page, dev, fz_identity, nullptr);
        fz_close_device(ctx, dev);
    });
    // Both handles are freed after FzCall whether it succeeded or not.
    fz_drop_device(ctx, dev);
    fz_drop_page(ctx, page);
    // The log names the page one-based.
    if (!ok) LogLine("scan check: page %d not read: %s", pageIndex + 1, error.message);
    return ok;
}

}  // namespace engine
