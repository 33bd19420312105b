/*
 * Encodes 8-bit grey or RGB samples into an in-memory JPEG through libjpeg. EncodeJpeg checks the
 * shape, then calls EncodeToMemory. That function installs an error handler which jumps back with
 * setjmp/longjmp instead of ending the process. The encoded buffer is copied into the output
 * vector and then freed.
 */
#include "layout/JpegWriter.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace engine {
namespace {

// The libjpeg manager must be the first member, so the err pointer that libjpeg holds can be cast
// back to reach jump.
struct TJpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// libjpeg's default handler ends the process; jump back instead.
void OnJpegError(j_common_ptr cinfo) { longjmp(reinterpret_cast<TJpegError*>(cinfo->err)->jump, 1); }
// Warnings and trace messages are dropped rather than printed.
void OnJpegMessage(j_common_ptr) {}

// Plain C locals only between setjmp and longjmp.
bool EncodeToMemory(const uint8_t* samples, int width, int height, int components, int stride, int quality,
                    unsigned char** buffer, unsigned long* size) {
    jpeg_compress_struct cinfo;
    TJpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnJpegError;
    err.mgr.output_message = OnJpegMessage;
    // A nonzero return means OnJpegError jumped here; the half-built compressor is destroyed, and
    // any buffer already allocated is freed by the caller.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, buffer, size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // TRUE keeps quantization values within baseline limits.
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Rows are addressed by stride, which may exceed width * components, for padded rows;
        // libjpeg takes non-const row pointers.
        JSAMPROW row = const_cast<JSAMPROW>(samples + static_cast<size_t>(cinfo.next_scanline) * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

bool EncodeJpeg(const uint8_t* samples, int width, int height, int components, int stride, int quality,
                std::vector<uint8_t>& out) {
    out.clear();
    if (width <= 0 || height <= 0 || (components != 1 && components != 3)) return false;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    bool ok = EncodeToMemory(samples, width, height, components, stride, quality, &buffer, &size);
    if (ok && buffer) out.assign(buffer, buffer + size);
    // Freed on success and failure alike; buffer stays null if libjpeg never allocated one.
    std::free(buffer);
    return ok && !out.empty();
}

}  // namespace engine
