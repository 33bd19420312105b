// Stage "lines", direction: PDF pages hold right-to-left text (Arabic,
// Hebrew, ...) in visual order, left to right as drawn, and Arabic often in
// its presentation forms. A line whose strong characters are mostly
// right-to-left is put back into logical order (the visual sequence
// reversed, runs of left-to-right text and numbers inside it kept as they
// read), and presentation forms are folded to their base letters, so that
// the text is searchable and a word processor shapes it again.
#pragma once

#include "layout/RawPage.h"

namespace engine {

enum class TBidiClass { kLeft, kRight, kNumber, kNeutral };
TBidiClass BidiClassOf(char32_t c);

// True when the right-to-left strong characters outnumber the others.
bool IsRightToLeft(const std::vector<TRawChar>& chars);

struct TRightToLeftSettings {
    bool enabled = true;
    bool reorder = true;
    bool foldPresentationForms = true;
};

// Every line of the page: presentation forms folded; right-to-left lines
// reordered into logical order.
void ApplyRightToLeft(TRawPage& page, const TRightToLeftSettings& settings = {});

}  // namespace engine
