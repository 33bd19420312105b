// Picture files of the image producer, one writer per type, each from a
// library that knows the format (MuPDF, libjpeg, giflib, libtiff); BMP is
// only a header before the rows.
#pragma once

#include <string>

#include "pdf/PagePictures.h"

namespace engine {

// The types of code 5002, in the order the options offer them.
enum class TPictureType { kJpg = 0, kBmp = 1, kPng = 2, kGif = 3, kTiff = 4 };

// The type of a 5002 value; anything outside 0 to 4 is JPG.
TPictureType PictureTypeOf(intptr_t value);
// "jpg", "bmp", "png", "gif", "tiff".
const char* PictureExtension(TPictureType type);

// Writes `raster` (grey, RGB or RGBA; JPG, BMP and GIF drop alpha) to the
// new file `path`. False with the reason.
bool WritePicture(const TRaster& raster, TPictureType type, const std::string& path, std::string& error);

}  // namespace engine
