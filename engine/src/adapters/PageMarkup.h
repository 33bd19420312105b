// A page of the page model as HTML markup (also well-formed XHTML): a
// section per page, blocks of lines as paragraphs, column groups side by
// side, styled runs, web and mail links, tables, pictures through a saver
// the producer gives. Shared by the HTML and EPUB producers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "pagemodel/FmtData.h"

namespace engine {

struct TMarkupOptions {
    bool links = true;           // web and mail links as links
    bool images = true;          // pictures of the page model
    unsigned imageRatio = 100;   // picture size in percent of the PDF's
    bool runColors = true;       // each run's own colour
    bool webImagesOnly = false;  // leave out pictures readers need not show (TIFF, BMP)
};

// Stores a picture's bytes under a name made from `stem` and `extension`;
// returns the name the markup refers to, or empty when it failed.
using TPictureSaver =
    std::function<std::string(const std::string& stem, const char* extension, const uint8_t* begin, const uint8_t* end)>;

// Appends page `pageNumber` to `out`. False when a picture could not be saved.
bool WritePageMarkup(int32_t pageNumber, const nsVHPDF::TFmtPage& page, const TMarkupOptions& options,
                     const TPictureSaver& save, std::string& out);

// Text for element content and attribute values.
std::string EscapeMarkup(const std::u16string& text);
std::string EscapeMarkup(const std::string& utf8);

// "#rrggbb".
std::string HexColor(uint8_t r, uint8_t g, uint8_t b);

// The style sheet the markup expects.
extern const char* const kPageMarkupStyle;

}  // namespace engine
