#include "ocr/OcrText.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "com/Text.h"

namespace engine {
namespace {

// Below this slant (radians, about 0.1 degree) pictures are taken as straight.
constexpr float kMinSkew = 0.0017f;
// Only words at least this many times wider than high tell the slant.
constexpr float kSkewWordAspect = 2.0f;
// Em size over the height from the descender line to the ascender line, as
// measured on recognised book and report faces.
constexpr float kEmPerRowExtent = 0.91f;
// Sizes are kept in half points so the words of one line form one run.
constexpr float kSizeStep = 0.5f;
constexpr float kMinSize = 4.0f;
// The substitute font's vertical metrics (em).
constexpr float kAscender = 0.905f, kDescender = -0.212f;
constexpr const char* kSubstituteFont = "Arial";

struct TPoint {
    float x, y;
};

// Turns picture pixels into page points, straightening by `skew`.
class TPictureToPage {
public:
    TPictureToPage(float dpi, int width, int height, float skew)
        : m_scale(72.0f / dpi), m_cx(width / 2.0f), m_cy(height / 2.0f),
          m_cos(std::cos(-skew)), m_sin(std::sin(-skew)) {}

    TPoint operator()(float x, float y) const {
        const float dx = x - m_cx, dy = y - m_cy;
        return {(m_cx + dx * m_cos - dy * m_sin) * m_scale, (m_cy + dx * m_sin + dy * m_cos) * m_scale};
    }
    float Scale() const { return m_scale; }

private:
    float m_scale, m_cx, m_cy, m_cos, m_sin;
};

struct TPlacedWord {
    std::u32string text;
    float x0, x1, baseline;  // points, straightened
    float extent;            // descender to cap line, points
};

TPlacedWord PlaceWord(const TOcrWord& word, const TPictureToPage& toPage) {
    TPlacedWord placed;
    const std::u16string text16 = ToUtf16(word.text);
    for (size_t i = 0; i < text16.size(); ++i) {
        char32_t c = text16[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text16.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text16[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) continue;
        placed.text.push_back(c);
    }
    // The word's box is upright in the picture: its corners, straightened,
    // give the extent along the baseline.
    const TPoint corners[4] = {toPage(word.box.x0, word.box.y0), toPage(word.box.x1, word.box.y0),
                               toPage(word.box.x0, word.box.y1), toPage(word.box.x1, word.box.y1)};
    TPoint mid = toPage((word.box.x0 + word.box.x1) / 2.0f, (word.box.y0 + word.box.y1) / 2.0f);
    float halfWidth = 0;
    for (const TPoint& p : corners) halfWidth = std::max(halfWidth, std::fabs(p.x - mid.x));
    // A slanted box is wider than its word by about its height times the slant.
    const float slantExtra = std::fabs(corners[1].y - corners[0].y) / 2.0f;
    halfWidth = std::max(halfWidth - slantExtra, halfWidth * 0.5f);
    placed.x0 = mid.x - halfWidth;
    placed.x1 = mid.x + halfWidth;
    if (word.hasBaseline) {
        const TPoint a = toPage(word.baseX0, word.baseY0), b = toPage(word.baseX1, word.baseY1);
        placed.baseline = (a.y + b.y) / 2.0f;
    } else {
        placed.baseline = toPage((word.box.x0 + word.box.x1) / 2.0f, static_cast<float>(word.box.y1)).y;
    }
    placed.extent = (word.rowHeight - word.descenders) * toPage.Scale();
    if (placed.extent <= 0) placed.extent = word.box.Height() * toPage.Scale();
    return placed;
}

float Median(std::vector<float> values) {
    if (values.empty()) return 0;
    auto mid = values.begin() + static_cast<long>(values.size() / 2);
    std::nth_element(values.begin(), mid, values.end());
    return *mid;
}

TRawChar MakeChar(char32_t c, float x0, float x1, float baseline, float size, int font) {
    TRawChar ch;
    ch.c = c;
    ch.box = TRawRect{x0, baseline - kAscender * size, x1, baseline - kDescender * size};
    ch.size = size;
    ch.font = font;
    ch.originX = x0;
    ch.originY = baseline;
    ch.baselineKnown = true;
    return ch;
}

}  // namespace

float TextSkew(const TOcrResult& result) {
    std::vector<float> slopes;
    for (const TOcrWord& w : result.words) {
        if (!w.hasBaseline || w.box.Width() < kSkewWordAspect * w.box.Height()) continue;
        const float dx = static_cast<float>(w.baseX1 - w.baseX0), dy = static_cast<float>(w.baseY1 - w.baseY0);
        if (dx > 0) slopes.push_back(std::atan2(dy, dx));
    }
    return Median(std::move(slopes));
}

float MeanConfidence(const TOcrResult& result) {
    double sum = 0, weight = 0;
    for (const TOcrWord& w : result.words) {
        const double n = static_cast<double>(std::max<size_t>(1, w.text.size()));
        sum += w.confidence * n;
        weight += n;
    }
    return weight > 0 ? static_cast<float>(sum / weight) : 0.0f;
}

void SetRecognisedText(const TOcrResult& result, float dpi, int pictureWidth, int pictureHeight, TRawPage& page) {
    page.blocks.clear();
    if (result.words.empty() || dpi <= 0) return;
    float skew = TextSkew(result);
    if (std::fabs(skew) < kMinSkew) skew = 0;
    const TPictureToPage toPage(dpi, pictureWidth, pictureHeight, skew);

    TRawFont font;
    font.name = kSubstituteFont;
    font.ascender = kAscender;
    font.descender = kDescender;
    const int fontIndex = static_cast<int>(page.fonts.size());
    page.fonts.push_back(font);

    // Words grouped by line, lines by block, in reading order.
    std::vector<std::pair<int, std::vector<TPlacedWord>>> lines;  // block, words
    int lastLine = -1;
    for (const TOcrWord& w : result.words) {
        TPlacedWord placed = PlaceWord(w, toPage);
        if (placed.text.empty()) continue;
        if (lines.empty() || w.line != lastLine) lines.push_back({w.block, {}});
        lastLine = w.line;
        lines.back().second.push_back(std::move(placed));
    }

    int lastBlock = -1;
    for (auto& [block, words] : lines) {
        std::vector<float> extents, baselines;
        for (const TPlacedWord& w : words) extents.push_back(w.extent), baselines.push_back(w.baseline);
        float size = std::round(Median(extents) * kEmPerRowExtent / kSizeStep) * kSizeStep;
        size = std::max(size, kMinSize);
        // One baseline for the line: the words' own wander with the scan.
        const float baseline = Median(baselines);
        std::sort(words.begin(), words.end(), [](const TPlacedWord& a, const TPlacedWord& b) { return a.x0 < b.x0; });

        TRawLine line;
        for (size_t i = 0; i < words.size(); ++i) {
            const TPlacedWord& w = words[i];
            if (i > 0) {
                const float gapStart = line.chars.back().box.x1;
                line.chars.push_back(MakeChar(U' ', gapStart, std::max(gapStart, w.x0), baseline, size, fontIndex));
            }
            const float step = (w.x1 - w.x0) / static_cast<float>(w.text.size());
            for (size_t k = 0; k < w.text.size(); ++k)
                line.chars.push_back(MakeChar(w.text[k], w.x0 + step * static_cast<float>(k),
                                              w.x0 + step * static_cast<float>(k + 1), baseline, size, fontIndex));
        }
        for (const TRawChar& c : line.chars) line.box.Unite(c.box);
        if (page.blocks.empty() || block != lastBlock) page.blocks.push_back({});
        lastBlock = block;
        page.blocks.back().box.Unite(line.box);
        page.blocks.back().lines.push_back(std::move(line));
    }
}

}  // namespace engine
