// Recognised words into page text, the language list the engine accepts
// and which pages are read, without running the recogniser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ocr/OcrSettings.h"
#include "ocr/OcrText.h"
#include "ocr/PageRecognition.h"

namespace engine {
namespace {

TEST(Recognition, LanguageListKeepsInstalledPlainNames) {
    struct TCase {
        const char* requested;
        const char* used;
        size_t missing;
    };
    const TCase cases[] = {
        {"eng+deu", "eng+deu", 0},
        {"deu+eng+deu", "deu+eng", 0},
        {"../../etc/passwd+eng", "eng", 1},
        {"klingon", "eng", 1},
        {"", "eng", 0},
        {"fra++spa", "fra+spa", 0},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> missing;
        EXPECT_EQ(UsableLanguages(c.requested, LanguageDataFolder(), missing), c.used) << c.requested;
        EXPECT_EQ(missing.size(), c.missing) << c.requested;
    }
}

// Three words on one line of a picture at 300 dpi, slanted by `degrees`
// about the picture's centre: 2400 x 3300 pixels (8 x 11 inches).
TOcrResult SlantedLine(float degrees) {
    const float a = degrees * 3.14159265f / 180.0f;
    const float cx = 1200, cy = 1650;
    auto turn = [&](float x, float y, int& ox, int& oy) {
        ox = static_cast<int>(std::lround(cx + (x - cx) * std::cos(a) - (y - cy) * std::sin(a)));
        oy = static_cast<int>(std::lround(cy + (x - cx) * std::sin(a) + (y - cy) * std::cos(a)));
    };
    TOcrResult result;
    const char* texts[] = {"Sources,", "binaries", "documentation"};
    float x = 300;
    for (const char* text : texts) {
        const float width = 25.0f * static_cast<float>(std::string(text).size());
        TOcrWord w;
        w.text = text;
        int x0, y0, x1, y1, x2, y2, x3, y3;
        turn(x, 960, x0, y0), turn(x + width, 960, x1, y1), turn(x, 1000, x2, y2), turn(x + width, 1000, x3, y3);
        w.box = {std::min({x0, x1, x2, x3}), std::min({y0, y1, y2, y3}), std::max({x0, x1, x2, x3}),
                 std::max({y0, y1, y2, y3})};
        w.hasBaseline = true;
        turn(x, 1000, w.baseX0, w.baseY0);
        turn(x + width, 1000, w.baseX1, w.baseY1);
        w.confidence = 90;
        w.rowHeight = 38;   // x-height and ascender rise
        w.descenders = -10;
        result.words.push_back(w);
        x += width + 20;
    }
    return result;
}

// The words come out in order on one straight baseline where the unslanted
// page has it, spaced apart, at the size their height gives.
TEST(Recognition, SlantedWordsAreStraightenedOntoOneBaseline) {
    for (float degrees : {0.0f, 2.0f, -2.0f}) {
        SCOPED_TRACE(degrees);
        const TOcrResult result = SlantedLine(degrees);
        EXPECT_NEAR(TextSkew(result) * 180.0f / 3.14159265f, degrees, 0.1f);
        TRawPage page;
        page.width = 576, page.height = 792;
        page.blocks.push_back({});  // the PDF's own text, replaced
        SetRecognisedText(result, 300, 2400, 3300, page);
        ASSERT_EQ(page.blocks.size(), 1u);
        ASSERT_EQ(page.blocks[0].lines.size(), 1u);
        const TRawLine& line = page.blocks[0].lines[0];
        std::u32string text;
        for (const TRawChar& c : line.chars) {
            text.push_back(c.c);
            EXPECT_NEAR(c.originY, 1000 * 72.0f / 300, 1.0f);
            EXPECT_FLOAT_EQ(c.size, line.chars[0].size);
        }
        EXPECT_EQ(text, U"Sources, binaries documentation");
        // 48 pixels from descender to ascender line at 300 dpi: 11.5 points,
        // the extent of a 10.5-point face.
        EXPECT_NEAR(line.chars[0].size, 10.5f, 0.6f);
        EXPECT_NEAR(line.chars.front().box.x0, 300 * 72.0f / 300, 1.5f);
        // The gap between the words stays: the space after "Sources," spans it.
        EXPECT_GT(line.chars[9].box.x0 - line.chars[7].box.x1, 3.0f);
        EXPECT_FLOAT_EQ(line.chars[8].box.x1, line.chars[9].box.x0);
    }
}

TEST(Recognition, ConfidenceIsWeightedByWordLength) {
    TOcrResult result;
    result.words.resize(2);
    result.words[0].text = "a", result.words[0].confidence = 10;
    result.words[1].text = "abc", result.words[1].confidence = 90;
    EXPECT_FLOAT_EQ(MeanConfidence(result), 70.0f);
    EXPECT_FLOAT_EQ(MeanConfidence(TOcrResult{}), 0.0f);
}

// Automatic recognition reads scans only: not pages with their own visible
// text, not scans that carry a recognised (invisible) text layer.
TEST(Recognition, AutomaticModeReadsScansWithoutATextLayer) {
    struct TCase {
        const char* name;
        TPageInkSummary summary;
        bool automatic;
    } cases[] = {
        {"scan", {0, 0, 0.95f}, true},
        {"scan with a text layer", {0, 300, 0.95f}, false},
        {"born-digital page", {1200, 0, 0.1f}, false},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(WantsRecognition(TOcrMode::kAuto, c.summary), c.automatic) << c.name;
        EXPECT_TRUE(WantsRecognition(TOcrMode::kOn, c.summary)) << c.name;
        EXPECT_FALSE(WantsRecognition(TOcrMode::kOff, c.summary)) << c.name;
    }
}

// A page picture more than half dark is a cover or a photo, not a scan.
TEST(Recognition, MostlyDarkPicturesAreNoScans) {
    struct TCase {
        const char* name;
        int darkRows;  // of 100, the rest white
        bool dark;
    } cases[] = {{"white paper", 0, false}, {"text and a figure", 30, false}, {"not quite half dark", 45, false},
                 {"a dark cover", 70, true}, {"all dark", 100, true}};
    for (const TCase& c : cases) {
        TGreyImage picture;
        picture.width = 80, picture.height = 100, picture.dpi = 300;
        picture.pixels.assign(80 * 100, 255);
        std::fill(picture.pixels.begin(), picture.pixels.begin() + 80 * c.darkRows, uint8_t{40});
        EXPECT_EQ(MostlyDark(picture), c.dark) << c.name;
    }
    EXPECT_FALSE(MostlyDark(TGreyImage{}));
}

}  // namespace
}  // namespace engine
