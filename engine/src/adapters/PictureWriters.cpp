/*
 * Turns a TRaster into a picture file of one of five types, choosing the writer from the
 * TPictureType. Every writer reads the raster's rows through `stride` and its 1 to 4 samples per
 * pixel. JPG, BMP and GIF first flatten those samples into packed RGB or use grey and RGB as they
 * are, while PNG and TIFF keep the alpha. On a failed write the writers that created the file
 * remove it again, and `error` gets the reason.
 */
#include "adapters/PictureWriters.h"

#include <gif_lib.h>
#include <mupdf/fitz.h>
#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "layout/JpegWriter.h"
#include "pdf/FzGuard.h"

namespace engine {
namespace {

// The raster as RGB rows, `stride` = width * 3.
std::vector<uint8_t> RgbRows(const TRaster& raster) {
    // One output row is width * 3 bytes with no padding, whatever the input's stride, so a 10 x 2
    // raster gives 60 bytes.
    std::vector<uint8_t> rgb(static_cast<size_t>(raster.width) * raster.height * 3);
    for (int y = 0; y < raster.height; ++y) {
        const uint8_t* from = raster.samples.data() + static_cast<size_t>(y) * raster.stride;
        uint8_t* to = rgb.data() + static_cast<size_t>(y) * raster.width * 3;
        for (int x = 0; x < raster.width; ++x, from += raster.components, to += 3) {
            // With 1 or 2 components the first sample is grey, copied into all three channels; a
            // second or fourth sample (alpha) is skipped by stepping `from` over it.
            const bool grey = raster.components < 3;
            to[0] = from[0];
            to[1] = grey ? from[0] : from[1];
            to[2] = grey ? from[0] : from[2];
        }
    }
    return rgb;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    // The "x" flag makes fopen fail when the file already exists, so an existing file is never
    // overwritten.
    std::FILE* file = std::fopen(path.c_str(), "wbx");
    if (!file) {
        error = "cannot create " + path;
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose runs even after a short write, and a partial file is removed so no truncated picture
    // is left behind.
    if (std::fclose(file) != 0 || !ok) {
        error = "cannot write " + path;
        std::remove(path.c_str());
        return false;
    }
    return true;
}

bool WriteJpeg(const TRaster& raster, const std::string& path, std::string& error) {
    std::vector<uint8_t> jpeg;
    const bool grey = raster.components == 1;
    bool ok;
    // Grey and RGB samples go to the encoder as they are, with their own stride; 2 or 4 components
    // are flattened to RGB first, which drops alpha.
    if (grey || raster.components == 3) {
        ok = EncodeJpeg(raster.samples.data(), raster.width, raster.height, raster.components, raster.stride, 85, jpeg);
    } else {
        const std::vector<uint8_t> rgb = RgbRows(raster);
        ok = EncodeJpeg(rgb.data(), raster.width, raster.height, 3, raster.width * 3, 85, jpeg);
    }
    if (!ok) {
        error = "JPEG encoder failed";
        return false;
    }
    return WriteBytes(path, jpeg, error);
}

// 24-bit, bottom-up rows padded to 4 bytes.
bool WriteBmp(const TRaster& raster, const std::string& path, std::string& error) {
    // Each BMP row is padded up to a multiple of 4 bytes: a width of 5 gives 15 bytes, rounded to
    // 16.
    const uint32_t rowBytes = (static_cast<uint32_t>(raster.width) * 3 + 3) & ~3u;
    const uint64_t imageBytes = uint64_t(rowBytes) * raster.height;
    // The file-size field is 32 bits, so the 54-byte header plus the rows must fit in it.
    if (imageBytes + 54 > 0xFFFFFFFFull) {
        error = "picture too large for BMP";
        return false;
    }
    // 54 bytes are the 14-byte file header and the 40-byte info header; the zero fill also leaves
    // compression and the palette counts at 0.
    std::vector<uint8_t> file(54 + imageBytes, 0);
    auto put16 = [&](size_t at, uint32_t v) { file[at] = v & 0xFF; file[at + 1] = (v >> 8) & 0xFF; };
    auto put32 = [&](size_t at, uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(raster.width));
    // A positive height marks the rows as stored bottom-up, which is why `to` starts at the last
    // row.
    put32(22, static_cast<uint32_t>(raster.height));
    put16(26, 1);
    put16(28, 24);
    put32(34, static_cast<uint32_t>(imageBytes));
    put32(38, 5906);  // 150 dpi in pixels per metre
    put32(42, 5906);
    const std::vector<uint8_t> rgb = RgbRows(raster);
    for (int y = 0; y < raster.height; ++y) {
        const uint8_t* from = rgb.data() + static_cast<size_t>(y) * raster.width * 3;
        uint8_t* to = file.data() + 54 + static_cast<size_t>(raster.height - 1 - y) * rowBytes;
        for (int x = 0; x < raster.width; ++x) {
            // BMP stores each pixel as blue, green, red, so the RGB bytes are reversed.
            to[3 * x] = from[3 * x + 2];
            to[3 * x + 1] = from[3 * x + 1];
            to[3 * x + 2] = from[3 * x];
        }
    }
    return WriteBytes(path, file, error);
}

bool WritePng(const TRaster& raster, const std::string& path, std::string& error) {
    // Each call makes its own MuPDF context, so the writer shares no state with the document's
    // context.
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED);
    if (!ctx) {
        error = "no memory for the PNG writer";
        return false;
    }
    std::vector<uint8_t> samples = raster.samples;  // MuPDF wants writable samples
    // 1 component is grey, 2 grey with alpha, 3 RGB, 4 RGB with alpha.
    const int colours = raster.components >= 3 ? 3 : 1;
    const int alpha = raster.components == 4 || raster.components == 2 ? 1 : 0;
    TFzError fz;
    fz_pixmap* pix = nullptr;
    const bool ok = FzCall(ctx, fz, [&]() noexcept {
        fz_try(ctx) {
            pix = fz_new_pixmap_with_data(ctx, colours == 3 ? fz_device_rgb(ctx) : fz_device_gray(ctx), raster.width,
                                          raster.height, nullptr, alpha, raster.stride, samples.data());
            fz_save_pixmap_as_png(ctx, pix, path.c_str());
        }
        fz_always(ctx) {
            fz_drop_pixmap(ctx, pix);
        }
        fz_catch(ctx) {
            // Passes the error out of the fz_try block to FzCall, after fz_always has dropped the
            // pixmap.
            fz_rethrow(ctx);
        }
    });
    fz_drop_context(ctx);
    if (!ok) {
        error = std::string("PNG writer: ") + fz.message;
        std::remove(path.c_str());
    }
    return ok;
}

// Quantised to 256 colours by giflib's median cut.
bool WriteGif(const TRaster& raster, const std::string& path, std::string& error) {
    const size_t pixels = static_cast<size_t>(raster.width) * raster.height;
    // giflib's quantiser takes separate red, green and blue planes and writes one palette index
    // per pixel into `indexes`.
    std::vector<GifByteType> red(pixels), green(pixels), blue(pixels), indexes(pixels);
    const std::vector<uint8_t> rgb = RgbRows(raster);
    for (size_t i = 0; i < pixels; ++i) {
        red[i] = rgb[3 * i];
        green[i] = rgb[3 * i + 1];
        blue[i] = rgb[3 * i + 2];
    }
    // `colours` goes in as the largest palette size and comes back as the number of colours the
    // quantiser used.
    int colours = 256;
    std::vector<GifColorType> palette(256);
    if (GifQuantizeBuffer(raster.width, raster.height, &colours, red.data(), green.data(), blue.data(),
                          indexes.data(), palette.data()) == GIF_ERROR) {
        error = "GIF colour reduction failed";
        return false;
    }
    int status = 0;
    // `true` asks giflib to refuse a file that already exists.
    GifFileType* gif = EGifOpenFileName(path.c_str(), true, &status);
    if (!gif) {
        error = std::string("cannot create ") + path + ": " + GifErrorString(status);
        return false;
    }
    ColorMapObject* map = GifMakeMapObject(256, palette.data());
    // The map always has 256 entries with 8 bits of colour resolution, however few colours were
    // used; the chain stops at the first failing call.
    bool ok = map && EGifPutScreenDesc(gif, raster.width, raster.height, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, raster.width, raster.height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < raster.height; ++y)
        ok = EGifPutLine(gif, indexes.data() + static_cast<size_t>(y) * raster.width, raster.width) == GIF_OK;
    GifFreeMapObject(map);
    // EGifCloseFile frees `gif` whether or not the writes went well, and its own failure also
    // fails the picture.
    if (EGifCloseFile(gif, &status) != GIF_OK) ok = false;
    if (!ok) {
        error = "GIF writer failed on " + path;
        std::remove(path.c_str());
    }
    return ok;
}

bool WriteTiff(const TRaster& raster, const std::string& path, std::string& error) {
    // Clears libtiff's warning handler for the whole process, not only for this file.
    TIFFSetWarningHandler(nullptr);
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff) {
        error = "cannot create " + path;
        return false;
    }
    const int components = raster.components;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, raster.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, raster.height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, components);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, components >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    // Grey with alpha or RGB with alpha gets one extra sample, marked as unassociated alpha.
    if (components == 4 || components == 2) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    // Deflate compression with horizontal differencing, one strip holding the number of rows
    // libtiff proposes.
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 150.0);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 150.0);
    std::vector<uint8_t> row(static_cast<size_t>(raster.width) * components);
    bool ok = true;
    for (int y = 0; ok && y < raster.height; ++y) {
        // Each row is copied into a writable buffer before TIFFWriteScanline, because libtiff
        // takes a non-const pointer.
        std::memcpy(row.data(), raster.samples.data() + static_cast<size_t>(y) * raster.stride, row.size());
        ok = TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0) == 1;
    }
    TIFFClose(tiff);
    if (!ok) {
        error = "TIFF writer failed on " + path;
        std::remove(path.c_str());
    }
    return ok;
}

}  // namespace

TPictureType PictureTypeOf(intptr_t value) {
    // Values outside 0 to 4 fall back to JPG: 2 gives kPng, 7 or -1 gives kJpg.
    return value >= 0 && value <= 4 ? static_cast<TPictureType>(value) : TPictureType::kJpg;
}

const char* PictureExtension(TPictureType type) {
    switch (type) {
        case TPictureType::kBmp: return "bmp";
        case TPictureType::kPng: return "png";
        case TPictureType::kGif: return "gif";
        case TPictureType::kTiff: return "tiff";
        case TPictureType::kJpg: break;
    }
    return "jpg";
}

bool WritePicture(const TRaster& raster, TPictureType type, const std::string& path, std::string& error) {
    // Rejects empty rasters before any writer runs, so no writer creates a file for one.
    if (raster.width <= 0 || raster.height <= 0 || raster.samples.empty()) {
        error = "empty picture";
        return false;
    }
    switch (type) {
        case TPictureType::kBmp: return WriteBmp(raster, path, error);
        case TPictureType::kPng: return WritePng(raster, path, error);
        case TPictureType::kGif: return WriteGif(raster, path, error);
        case TPictureType::kTiff: return WriteTiff(raster, path, error);
        case TPictureType::kJpg: break;
    }
    return WriteJpeg(raster, path, error);
}

}  // namespace engine
