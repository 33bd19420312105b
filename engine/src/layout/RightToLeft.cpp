#include "layout/RightToLeft.h"

#include <algorithm>

#include "layout/ArabicForms.h"

namespace engine {

TBidiClass BidiClassOf(char32_t c) {
    if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
        (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF)) {
        // Arabic-Indic digits read left to right like others.
        if ((c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9)) return TBidiClass::kNumber;
        return TBidiClass::kRight;
    }
    if (c >= U'0' && c <= U'9') return TBidiClass::kNumber;
    if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z')) return TBidiClass::kLeft;
    if (c >= 0xC0 && c != 0xD7 && c != 0xF7 && c < 0x2000) return TBidiClass::kLeft;  // Latin, Greek, Cyrillic ...
    if (c >= 0x2E80 && c != 0xFFFD) return TBidiClass::kLeft;                            // East Asian and others
    return TBidiClass::kNeutral;
}

bool IsRightToLeft(const std::vector<TRawChar>& chars) {
    int right = 0, left = 0;
    for (const TRawChar& c : chars) {
        TBidiClass k = BidiClassOf(c.c);
        if (k == TBidiClass::kRight) ++right;
        else if (k == TBidiClass::kLeft) ++left;
    }
    return right > left;
}

namespace {

const TArabicFold* FoldOf(char32_t c) {
    if (c < 0xFB50 || c > 0xFEFF) return nullptr;
    auto it = std::lower_bound(std::begin(kArabicFolds), std::end(kArabicFolds), c,
                               [](const TArabicFold& f, char32_t v) { return f.form < v; });
    return it != std::end(kArabicFolds) && it->form == c ? &*it : nullptr;
}

// Base letters in logical order; a ligature's letters share its box.
void FoldForms(std::vector<TRawChar>& chars, bool visualOrder) {
    std::vector<TRawChar> out;
    out.reserve(chars.size());
    for (const TRawChar& ch : chars) {
        const TArabicFold* fold = FoldOf(ch.c);
        if (!fold) {
            out.push_back(ch);
            continue;
        }
        size_t n = 0;
        while (n < 4 && fold->base[n]) ++n;
        // In visual order a ligature's first letter is its rightmost.
        for (size_t k = 0; k < n; ++k) {
            TRawChar part = ch;
            part.c = fold->base[visualOrder ? n - 1 - k : k];
            float w = ch.box.Width() / static_cast<float>(n);
            part.box.x0 = ch.box.x0 + w * static_cast<float>(k), part.box.x1 = part.box.x0 + w;
            out.push_back(part);
        }
    }
    chars = std::move(out);
}

// Visual order (left to right as drawn) of a right-to-left line into
// logical order.
void ToLogical(std::vector<TRawChar>& chars) {
    std::reverse(chars.begin(), chars.end());
    auto ltr = [](const TRawChar& c) {
        TBidiClass k = BidiClassOf(c.c);
        return k == TBidiClass::kLeft || k == TBidiClass::kNumber;
    };
    size_t i = 0, n = chars.size();
    while (i < n) {
        if (!ltr(chars[i])) {
            ++i;
            continue;
        }
        // The run reaches to its last left-to-right character before the
        // next right-to-left one; neutrals between belong to it.
        size_t last = i, j = i + 1;
        for (; j < n && BidiClassOf(chars[j].c) != TBidiClass::kRight; ++j)
            if (ltr(chars[j])) last = j;
        std::reverse(chars.begin() + static_cast<std::ptrdiff_t>(i), chars.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        i = last + 1;
    }
}

// Runs of right-to-left text inside a left-to-right line (an Arabic word in
// an English sentence), drawn in visual order, into logical order. A run
// reaches from one right-to-left character to the last one before the next
// left-to-right character; neutrals inside it (spaces between its words) go
// with it. Runs drawn in reading order already (each glyph left of the one
// before) stay.
void RunsToLogical(std::vector<TRawChar>& chars, float dirX, float dirY) {
    size_t i = 0, n = chars.size();
    auto along = [&](const TRawChar& c) { return c.box.x0 * dirX + c.box.y0 * dirY; };
    while (i < n) {
        if (BidiClassOf(chars[i].c) != TBidiClass::kRight) {
            ++i;
            continue;
        }
        size_t last = i, j = i + 1;
        for (; j < n; ++j) {
            TBidiClass k = BidiClassOf(chars[j].c);
            if (k == TBidiClass::kLeft) break;
            if (k == TBidiClass::kRight) last = j;
        }
        if (last > i && along(chars[i]) < along(chars[last])) {
            auto at = [&](size_t k) { return chars.begin() + static_cast<std::ptrdiff_t>(k); };
            std::reverse(at(i), at(last + 1));
            // Numbers inside the run still read left to right.
            for (size_t k = i; k <= last;) {
                if (BidiClassOf(chars[k].c) != TBidiClass::kNumber) {
                    ++k;
                    continue;
                }
                size_t end = k;
                while (end + 1 <= last && BidiClassOf(chars[end + 1].c) == TBidiClass::kNumber) ++end;
                std::reverse(at(k), at(end + 1));
                k = end + 1;
            }
        }
        i = last + 1;
    }
}

}  // namespace

void ApplyRightToLeft(TRawPage& page, const TRightToLeftSettings& settings) {
    if (!settings.enabled) return;
    for (TRawTextBlock& block : page.blocks)
        for (TRawLine& line : block.lines) {
            bool rtl = settings.reorder && IsRightToLeft(line.chars);
            // Some producers draw right-to-left text in reading order
            // already, each glyph left of the one before.
            int forward = 0, backward = 0;
            for (size_t i = 1; i < line.chars.size(); ++i) {
                float d = line.chars[i].box.x0 - line.chars[i - 1].box.x0;
                if (d > 0) ++forward;
                else if (d < 0) ++backward;
            }
            bool visual = forward >= backward;
            if (settings.reorder && !rtl) RunsToLogical(line.chars, line.dirX, line.dirY);
            if (settings.foldPresentationForms) FoldForms(line.chars, rtl && visual);
            if (rtl && visual) ToLogical(line.chars);
        }
}

}  // namespace engine
