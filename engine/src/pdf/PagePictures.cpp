/*
 * Draws a page into an RGB raster, or pulls out the images a page draws. Drawing loads the page,
 * lowers the resolution to stay within the side and pixel limits, and copies MuPDF's pixmap into a
 * packed TRaster. Extraction runs the page through a device that only records image fills. It
 * keeps a reference to each image, plus a clip stack from which an image-mask clip is taken as a
 * soft mask. Each recorded image then comes out either as its own JPEG or JPEG 2000 bytes, or
 * decoded into RGB or RGBA pixels. All MuPDF calls run inside FzCall.
 */
#include "pdf/PagePictures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pdf/FzGuard.h"

namespace engine {
namespace {

// Copies a pixmap's samples (no alpha or with alpha) into `out`.
void CopySamples(fz_context* ctx, fz_pixmap* pix, TRaster& out) {
    out.width = fz_pixmap_width(ctx, pix);
    out.height = fz_pixmap_height(ctx, pix);
    out.components = fz_pixmap_components(ctx, pix);
    // The copy is packed at width times components, while MuPDF's rows may be padded, hence the
    // row-by-row copy; components include any alpha.
    out.stride = out.width * out.components;
    // May throw on allocation; callers drop their pixmap and rethrow.
    out.samples.resize(static_cast<size_t>(out.stride) * out.height);
    const unsigned char* from = fz_pixmap_samples(ctx, pix);
    const ptrdiff_t stride = fz_pixmap_stride(ctx, pix);
    for (int y = 0; y < out.height; ++y)
        std::memcpy(out.samples.data() + static_cast<size_t>(y) * out.stride, from + y * stride, out.stride);
}

// ---- a device that only records the images a page draws ----

struct TCapturedImage {
    fz_image* image;     // kept
    fz_image* softMask;  // kept; the image mask clipping the image, or null
    bool stencil;
    float rgb[3];        // the fill colour of a stencil
};

// Distinct images kept per page; later ones only raise the dropped count.
constexpr int kMaxImagesPerPage = 5000;

struct TCaptureDevice {
    // Must come first: MuPDF calls the handlers with an fz_device pointer, which is cast back to
    // this struct.
    fz_device super;
    TCapturedImage* images;  // fz_malloc'd
    int count;
    int room;
    int dropped;
    // The clip stack: an image mask (kept), or null for any other clip. A
    // soft-masked image comes as its mask's clip around the image.
    fz_image** clips;
    int clipCount;
    int clipRoom;
};

void PushClip(fz_context* ctx, TCaptureDevice* dev, fz_image* mask) {
    if (dev->clipCount == dev->clipRoom) {
        // Grows by doubling from 16. Every kind of clip pushes one entry, so each pop_clip removes
        // the entry of its own clip.
        const int room = dev->clipRoom ? dev->clipRoom * 2 : 16;
        dev->clips = static_cast<fz_image**>(fz_realloc(ctx, dev->clips, sizeof(fz_image*) * room));
        dev->clipRoom = room;
    }
    dev->clips[dev->clipCount++] = mask ? fz_keep_image(ctx, mask) : nullptr;
}

// The innermost image-mask clip when it has the image's size.
fz_image* SoftMaskFor(TCaptureDevice* dev, fz_image* image) {
    for (int i = dev->clipCount - 1; i >= 0; --i) {
        fz_image* mask = dev->clips[i];
        if (!mask) continue;
        // Only the innermost image mask counts. A 100 x 80 image inside a 100 x 80 mask gets that
        // mask, but one inside a 50 x 40 mask gets null even if an outer mask would fit.
        return mask->w == image->w && mask->h == image->h ? mask : nullptr;
    }
    return nullptr;
}

void Record(fz_context* ctx, TCaptureDevice* dev, fz_image* image, bool stencil, const float rgb[3]) {
    // An image drawn again with the same stencil flag is kept once; the same image drawn plain and
    // as a stencil gives two entries.
    for (int i = 0; i < dev->count; ++i)
        if (dev->images[i].image == image && dev->images[i].stencil == stencil) return;
    // The cap is checked before growth, so the array never holds more than kMaxImagesPerPage
    // entries.
    if (dev->count == kMaxImagesPerPage) {
        ++dev->dropped;
        return;
    }
    if (dev->count == dev->room) {
        const int room = dev->room ? dev->room * 2 : 16;
        dev->images = static_cast<TCapturedImage*>(fz_realloc(ctx, dev->images, sizeof(TCapturedImage) * room));
        dev->room = room;
    }
    TCapturedImage& slot = dev->images[dev->count++];
    slot.image = fz_keep_image(ctx, image);
    // Stencils take no soft mask: their own samples are the coverage.
    fz_image* mask = stencil ? nullptr : SoftMaskFor(dev, image);
    slot.softMask = mask ? fz_keep_image(ctx, mask) : nullptr;
    slot.stencil = stencil;
    for (int c = 0; c < 3; ++c) slot.rgb[c] = rgb ? rgb[c] : 0;
}

void CaptureFillImage(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix, float, fz_color_params) {
    Record(ctx, reinterpret_cast<TCaptureDevice*>(dev), image, false, nullptr);
}

void CaptureFillImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix, fz_colorspace* colorspace,
                          const float* color, float, fz_color_params params) {
    float rgb[3] = {0, 0, 0};
    // The fill colour becomes RGB in 0 to 1; with no colour space or colour it stays black.
    if (colorspace && color) fz_convert_color(ctx, colorspace, color, fz_device_rgb(ctx), rgb, nullptr, params);
    Record(ctx, reinterpret_cast<TCaptureDevice*>(dev), image, true, rgb);
}

void CaptureClipImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix, fz_rect) {
    PushClip(ctx, reinterpret_cast<TCaptureDevice*>(dev), image);
}

void CaptureClipPath(fz_context* ctx, fz_device* dev, const fz_path*, int, fz_matrix, fz_rect) {
    PushClip(ctx, reinterpret_cast<TCaptureDevice*>(dev), nullptr);
}

void CaptureClipStrokePath(fz_context* ctx, fz_device* dev, const fz_path*, const fz_stroke_state*, fz_matrix,
                           fz_rect) {
    PushClip(ctx, reinterpret_cast<TCaptureDevice*>(dev), nullptr);
}

void CaptureClipText(fz_context* ctx, fz_device* dev, const fz_text*, fz_matrix, fz_rect) {
    PushClip(ctx, reinterpret_cast<TCaptureDevice*>(dev), nullptr);
}

void CaptureClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text*, const fz_stroke_state*, fz_matrix,
                           fz_rect) {
    PushClip(ctx, reinterpret_cast<TCaptureDevice*>(dev), nullptr);
}

void CaptureEndMask(fz_context* ctx, fz_device* dev) {
    // A mask counts as one more clip level with no image, so the pop_clip that closes it has an
    // entry to remove.
    PushClip(ctx, reinterpret_cast<TCaptureDevice*>(dev), nullptr);
}

void CapturePopClip(fz_context* ctx, fz_device* dev) {
    auto* capture = reinterpret_cast<TCaptureDevice*>(dev);
    // A pop with nothing stacked is ignored.
    if (capture->clipCount > 0) fz_drop_image(ctx, capture->clips[--capture->clipCount]);
}

// Releases every kept image and both arrays and resets the counts, leaving the device empty.
void DropCaptured(fz_context* ctx, TCaptureDevice* dev) {
    for (int i = 0; i < dev->count; ++i) {
        fz_drop_image(ctx, dev->images[i].image);
        fz_drop_image(ctx, dev->images[i].softMask);
    }
    fz_free(ctx, dev->images);
    dev->images = nullptr;
    dev->count = dev->room = 0;
    while (dev->clipCount > 0) fz_drop_image(ctx, dev->clips[--dev->clipCount]);
    fz_free(ctx, dev->clips);
    dev->clips = nullptr;
    dev->clipRoom = 0;
}

// The bytes of an image that a picture viewer shows as the PDF does: a
// JPEG or JPEG 2000 stream with no mask and no decode array of its own.
bool StandaloneEncoding(fz_context* ctx, fz_image* image, const char*& extension, fz_buffer*& bytes) {
    // An image with a mask, a decode array or a colour key, or one that is itself a mask, is
    // decoded instead.
    if (image->mask || image->use_decode || image->use_colorkey || image->imagemask) return false;
    fz_compressed_buffer* compressed = fz_compressed_image_buffer(ctx, image);
    if (!compressed || !compressed->buffer) return false;
    // A JPEG qualifies only when its color_transform is -1; any other compression is decoded.
    if (compressed->params.type == FZ_IMAGE_JPEG && compressed->params.u.jpeg.color_transform == -1)
        extension = "jpg";
    else if (compressed->params.type == FZ_IMAGE_JPX)
        extension = "jp2";
    else
        return false;
    // The bytes are borrowed from the image, which the device's reference keeps alive until they
    // are copied.
    bytes = compressed->buffer;
    return true;
}

}  // namespace

bool RenderPageRaster(const TPdfSource& source, int pageIndex, float dpi, TRaster& out, std::string& error,
                      std::string& note) {
    fz_context* ctx = source.Context();
    fz_document* doc = source.Document();
    fz_page* page = nullptr;
    fz_rect bounds{};
    TFzError fz;
    if (!FzCall(ctx, fz, [&]() noexcept {
            page = fz_load_page(ctx, doc, pageIndex);
            bounds = fz_bound_page(ctx, page);
        })) {
        // page is null when loading failed; in either case the MuPDF message is returned.
        fz_drop_page(ctx, page);
        error = fz.message;
        return false;
    }
    // Inches, floored at 0.001 so a degenerate page cannot divide by zero.
    const double widthIn = std::max(1e-3, double(bounds.x1 - bounds.x0) / 72);
    const double heightIn = std::max(1e-3, double(bounds.y1 - bounds.y0) / 72);
    double scaled = dpi;
    scaled = std::min(scaled, kMaxPictureSide / std::max(widthIn, heightIn));
    // The lowest of three resolutions wins. For a 20 x 10 in page these are dpi itself,
    // kMaxPictureSide / 20 for the longer side, and the square root of kMaxPicturePixels / 200 for
    // the total.
    scaled = std::min(scaled, std::sqrt(double(kMaxPicturePixels) / (widthIn * heightIn)));
    // A note is made only when the resolution was lowered; the picture is still made.
    if (scaled < dpi) {
        note = "page picture made at " + std::to_string(int(scaled)) + " dpi: at " + std::to_string(int(dpi)) +
               " dpi it would pass " + std::to_string(kMaxPicturePixels / 1'000'000) + " million pixels";
    }
    // MuPDF works in points, so 150 dpi is a zoom of about 2.083.
    const float zoom = static_cast<float>(scaled / 72);
    fz_pixmap* pix = nullptr;
    const bool drawn = FzCall(ctx, fz, [&]() noexcept {
        // RGB with no alpha, so the raster has 3 components.
        pix = fz_new_pixmap_from_page(ctx, page, fz_scale(zoom, zoom), fz_device_rgb(ctx), 0);
    });
    // The page is dropped whether or not drawing worked.
    fz_drop_page(ctx, page);
    if (!drawn) {
        error = fz.message;
        return false;
    }
    // A C++ exception here falls outside FzCall, so the pixmap is dropped before it propagates.
    try {
        CopySamples(ctx, pix, out);
    } catch (...) {
        fz_drop_pixmap(ctx, pix);
        throw;
    }
    fz_drop_pixmap(ctx, pix);
    return true;
}

bool ExtractPageImages(const TPdfSource& source, int pageIndex, std::vector<TPageImage>& out,
                       std::vector<std::string>& limits, std::string& beyondCount, std::vector<std::string>& damage,
                       std::string& error) {
    fz_context* ctx = source.Context();
    fz_document* doc = source.Document();
    TCaptureDevice* dev = nullptr;
    fz_page* page = nullptr;
    TFzError fz;
    const bool ran = FzCall(ctx, fz, [&]() noexcept {
        // The inner fz_try frees a half-made device and rethrows, so FzCall reports the error with
        // nothing leaked.
        fz_try(ctx) {
            dev = fz_new_derived_device(ctx, TCaptureDevice);
            dev->super.fill_image = CaptureFillImage;
            dev->super.fill_image_mask = CaptureFillImageMask;
            dev->super.clip_image_mask = CaptureClipImageMask;
            dev->super.clip_path = CaptureClipPath;
            dev->super.clip_stroke_path = CaptureClipStrokePath;
            dev->super.clip_text = CaptureClipText;
            dev->super.clip_stroke_text = CaptureClipStrokeText;
            dev->super.end_mask = CaptureEndMask;
            dev->super.pop_clip = CapturePopClip;
            page = fz_load_page(ctx, doc, pageIndex);
            // Identity matrix and no cookie: only what is drawn matters, not where.
            fz_run_page(ctx, page, &dev->super, fz_identity, nullptr);
            fz_close_device(ctx, &dev->super);
        }
        fz_always(ctx) {
            // The page is dropped in every case; the device stays, since its records hold the
            // images.
            fz_drop_page(ctx, page);
        }
        fz_catch(ctx) {
            if (dev) {
                DropCaptured(ctx, dev);
                fz_drop_device(ctx, &dev->super);
            }
            fz_rethrow(ctx);
        }
    });
    if (!ran) {
        error = fz.message;
        return false;
    }
    // From here the guard releases the device and its images on every exit, exceptions included.
    struct TDeviceGuard {
        fz_context* ctx;
        TCaptureDevice* dev;
        ~TDeviceGuard() {
            DropCaptured(ctx, dev);
            fz_drop_device(ctx, &dev->super);
        }
    } guard{ctx, dev};
    if (dev->dropped > 0)
        beyondCount = std::to_string(dev->dropped) + " images beyond the first " +
                      std::to_string(kMaxImagesPerPage) + " of the page not extracted";

    for (int i = 0; i < dev->count; ++i) {
        const TCapturedImage& captured = dev->images[i];
        TPageImage image;
        const char* extension = nullptr;
        fz_buffer* bytes = nullptr;
        // Stencils never go out as their own bytes; a self-contained stream is copied out with its
        // extension and no raster.
        if (!captured.stencil && StandaloneEncoding(ctx, captured.image, extension, bytes)) {
            unsigned char* data = nullptr;
            const size_t size = fz_buffer_storage(ctx, bytes, &data);
            image.extension = extension;
            image.encoded.assign(data, data + size);
            out.push_back(std::move(image));
            continue;
        }
        // The product is taken in 64 bits because 50000 x 50000 would overflow int.
        if (int64_t(captured.image->w) * captured.image->h > kMaxPicturePixels) {
            limits.push_back("an image of " + std::to_string(captured.image->w) + " x " +
                            std::to_string(captured.image->h) + " pixels not extracted: too large");
            continue;
        }
        // Pixels: the image in RGB, its soft mask as alpha; a stencil's
        // samples become the alpha of its fill colour.
        fz_pixmap* pix = nullptr;
        fz_pixmap* mask = nullptr;
        const bool decoded = FzCall(ctx, fz, [&]() noexcept {
            fz_pixmap* raw = nullptr;
            // fz_var keeps raw valid after a longjmp so fz_always can drop it.
            fz_var(raw);
            fz_try(ctx) {
                raw = fz_get_pixmap_from_image(ctx, captured.image, nullptr, nullptr, nullptr, nullptr);
                // Stencils and images without a colour space are kept as decoded; others go to
                // RGB, keeping alpha if they had it.
                if (captured.stencil || !raw->colorspace)
                    pix = fz_keep_pixmap(ctx, raw);
                else
                    pix = fz_convert_pixmap(ctx, raw, fz_device_rgb(ctx), nullptr, nullptr, fz_default_color_params,
                                            raw->alpha);
                // A soft mask becomes the alpha.
                fz_image* softMask = captured.softMask ? captured.softMask : captured.image->mask;
                if (!captured.stencil && softMask)
                    mask = fz_get_pixmap_from_image(ctx, softMask, nullptr, nullptr, nullptr, nullptr);
            }
            fz_always(ctx) {
                fz_drop_pixmap(ctx, raw);
            }
            fz_catch(ctx) {
                // pix is cleared so nothing outside drops it again. The mask is fetched last, so
                // it is still null if anything failed.
                fz_drop_pixmap(ctx, pix);
                pix = nullptr;
                fz_rethrow(ctx);
            }
        });
        if (!decoded) {  // a damaged image: the others still come out
            damage.push_back(std::string("an image not extracted: ") + fz.message);
            continue;
        }
        TRaster base, alpha;
        try {
            CopySamples(ctx, pix, base);
            if (mask) CopySamples(ctx, mask, alpha);
        } catch (...) {
            fz_drop_pixmap(ctx, pix);
            fz_drop_pixmap(ctx, mask);
            throw;
        }
        fz_drop_pixmap(ctx, pix);
        fz_drop_pixmap(ctx, mask);

        image.extension = "png";
        TRaster& raster = image.raster;
        raster.width = base.width;
        raster.height = base.height;
        // A mask of a different size from the image is ignored.
        const bool maskAlpha = !alpha.samples.empty() && alpha.width == base.width && alpha.height == base.height;
        // 2 components are grey and alpha, 4 are RGB and alpha.
        const bool ownAlpha = !captured.stencil && !maskAlpha && (base.components == 2 || base.components == 4);
        const bool withAlpha = captured.stencil || ownAlpha || maskAlpha;
        // Without alpha, each pixel takes three bytes and the alpha branches below write nothing.
        raster.components = withAlpha ? 4 : 3;
        raster.stride = raster.width * raster.components;
        raster.samples.resize(static_cast<size_t>(raster.stride) * raster.height);
        for (int y = 0; y < raster.height; ++y) {
            for (int x = 0; x < raster.width; ++x) {
                uint8_t* to = raster.samples.data() + static_cast<size_t>(y) * raster.stride + x * raster.components;
                const uint8_t* from = base.samples.data() + static_cast<size_t>(y) * base.stride + x * base.components;
                if (captured.stencil) {
                    // Every pixel takes the fill colour, e.g. 0.5 becomes lround(127.5) = 128,
                    // with the stencil's last sample as alpha.
                    for (int c = 0; c < 3; ++c) to[c] = static_cast<uint8_t>(std::lround(captured.rgb[c] * 255));
                    to[3] = from[base.components - 1];  // the mask's coverage
                    continue;
                }
                // Grey is spread over all three channels: grey 200 gives 200, 200, 200.
                for (int c = 0; c < 3; ++c) to[c] = from[base.components >= 3 ? c : 0];
                if (ownAlpha)
                    to[3] = from[base.components - 1];
                else if (maskAlpha)
                    to[3] = alpha.samples[static_cast<size_t>(y) * alpha.stride + x * alpha.components];
            }
        }
        out.push_back(std::move(image));
    }
    return true;
}

}  // namespace engine
