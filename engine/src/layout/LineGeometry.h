// Stage "lines", geometry: a horizontal line's height and baseline from its
// fonts' ascent and descent at the line's main size, not from glyph boxes.
// Math and symbol glyphs, fonts with wild metrics and odd larger glyphs do
// not stretch a line, so lines keep the pitch the page was set with.
#pragma once

#include "layout/RawPage.h"

namespace engine {

struct TLineGeometrySettings {
    bool enabled = true;
    // Ascender and descender (em, both positive here) are kept inside these
    // bounds; a font stating none gets the defaults.
    float minAscender = 0.70f, maxAscender = 0.95f;
    float minDescender = 0.15f, maxDescender = 0.30f;
    float defaultAscender = 0.80f, defaultDescender = 0.20f;
    // A line leaning more than this (sine) is rotated text, left as it is.
    float rotatedSine = 0.02f;
    // A page one picture covers to at least this share is a scan: its text
    // was placed by recognition over the picture, so the glyph boxes match
    // the picture and the (placeholder) font's metrics do not. Left as it is.
    float scannedPageCover = 0.9f;
    // Lines reaching over the page's top or bottom edge (a large glyph in a
    // corner, whose font box is taller than its ink) are cut back to the
    // page, less this margin (points), so a reader does not start a page
    // for them.
    bool keepOnPage = true;
    float pageEdgeMargin = 1.0f;
};

// Ascender and descender (positive em) of a font as the stage uses them.
void LineFontMetrics(const TRawFont* font, const TLineGeometrySettings& settings, float& ascender, float& descender);

// Rewrites the vertical extent of every horizontal line and its characters
// with known baselines. Character x extents are kept.
void ApplyLineGeometry(TRawPage& page, const TLineGeometrySettings& settings = {});

// Cuts horizontal lines that reach over the page's top or bottom edge back
// to the page (`keepOnPage`); lines wholly off the page stay as they are.
void KeepLinesOnPage(TRawPage& page, const TLineGeometrySettings& settings = {});

}  // namespace engine
