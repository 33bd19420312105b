// The font metrics service on the fonts the setup script installs.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <string>

#include "fonts/FontMetrics.h"

using namespace nsDOCX;

namespace {

// The family fontconfig draws for `name` (what a reader here uses for it).
std::u16string MatchedFamily(const char* name) {
    std::u16string answer;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
            for (const FcChar8* c = family; *c; ++c) answer.push_back(*c);  // the families here are ASCII
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return answer;
}

TEST(FontMetrics, LatinOnlyBoundaries) {
    struct Row {
        std::u16string text;
        bool latin;
    } rows[] = {
        {u"", true},
        {u"Caf\u00e9 \u00ff\u0100", true},  // Latin-1 letters and U+0100
        {u"\u0101", false},
        {u"a\uea60\ufaff", true},  // the private-use band counts as Latin
        {u"\ufb00", false},
        {u"\u4e2d", false},
    };
    for (const Row& r : rows) EXPECT_EQ(IsLatinOnly(r.text), r.latin) << r.text.size();
}

TEST(FontMetrics, ClassifyScriptTable) {
    struct Row {
        const char* why;
        std::u16string text;
        bool single;
        int cls;
    } rows[] = {
        {"no classifiable characters", u"abc 123", true, kScriptNone},
        {"Kana then Han follows the last", u"\u3042\u4e2d", true, kScriptChinese},
        {"Han then Kana", u"\u4e2d\u3042", true, kScriptJapanese},
        {"Han then Hangul", u"\u4e2d\ud55c", false, kScriptChinese},
        {"Hangul", u"\ud55c\uad6d", true, kScriptKorean},
        {"Thai with digits and spaces", u"\u0e44\u0e17\u0e22 123 \u0e01", true, kScriptThai},
        {"Cyrillic is not classifiable", u"\u0436", false, kScriptNone},
        {"a NUL ends the text", std::u16string(u"\u4e2d\0\u0436", 3), true, kScriptChinese},
    };
    for (const Row& r : rows) {
        int cls = -1;
        EXPECT_EQ(ClassifyScript(r.text, &cls), r.single) << r.why;
        EXPECT_EQ(cls, r.cls) << r.why;
    }
}

TEST(FontMetrics, InstalledByNameOrMetricAlias) {
    struct Row {
        std::u16string name;
        bool installed;
    } rows[] = {
        {u"Calibri", true},  {u"Cambria", true},        {u"Arial", true},      {u"Times New Roman", true},
        {u"Courier New", true}, {u"Carlito", true},     {u"Liberation Sans", true},
        {u"carlito", false},  // installed families by their exact name only
        {u"", false},         {u"No Such Face 42", false},
    };
    for (const Row& r : rows) EXPECT_EQ(IsFontInstalled(r.name), r.installed) << std::string(r.name.begin(), r.name.end());
}

TEST(FontMetrics, WidthsAtAnEmOfThousand) {
    // Calibri's (and Carlito's) space is 226/1000 em.
    EXPECT_FLOAT_EQ(MeasureTextWidth(u"Calibri", 1000, false, false, u" "), 226);
    EXPECT_FLOAT_EQ(MeasureTextWidth(u"Calibri", 10, false, false, u"  "), 4.52f);
    // Arial (Liberation Sans): "a" is 556 units.
    EXPECT_FLOAT_EQ(MeasureTextWidth(u"Arial", 1000, false, false, u"a"), 556);
    // Bold is wider than regular for the same text.
    EXPECT_GT(MeasureTextWidth(u"Arial", 12, true, false, u"Wide text"),
              MeasureTextWidth(u"Arial", 12, false, false, u"Wide text"));
    // A face that is not installed measures as the face fontconfig puts in
    // its place: a dingbat line in a missing face is as wide as readers draw it.
    const std::u16string stand = MatchedFamily("ZapfDingbats");
    ASSERT_FALSE(IsFontInstalled(u"ZapfDingbats"));
    ASSERT_FALSE(stand.empty());
    EXPECT_GT(MeasureTextWidth(u"ZapfDingbats", 20, false, false, u"\u275a\u2758\u2759"), 0);
    EXPECT_FLOAT_EQ(MeasureTextWidth(u"ZapfDingbats", 20, false, false, u"\u275a\u2758\u2759"),
                    MeasureTextWidth(stand, 20, false, false, u"\u275a\u2758\u2759"));
    EXPECT_FLOAT_EQ(MeasureTextWidth(u"No Such Face 42", 12, false, false, u"abc"),
                    MeasureTextWidth(MatchedFamily("No Such Face 42"), 12, false, false, u"abc"));
    // Unless the face in its place lacks characters: readers take those from
    // yet other faces, so the width is not known.
    EXPECT_EQ(MeasureTextWidth(u"No Such Face 42", 12, false, false, u"abc\U0001D11E"), 0);
    // Nor Arabic letters, which the reader joins into narrower forms.
    ASSERT_GT(MeasureTextWidth(stand, 12, false, false, u"\u0627\u0644\u062e\u0637"), 0);
    EXPECT_EQ(MeasureTextWidth(u"No Such Face 42", 12, false, false, u"\u0627\u0644\u062e\u0637"), 0);
    // No face, or a size that is no size, measures 0.
    EXPECT_EQ(MeasureTextWidth(u"", 12, false, false, u"abc"), 0);
    EXPECT_EQ(MeasureTextWidth(u"Arial", 0, false, false, u"abc"), 0);
    EXPECT_EQ(MeasureTextWidth(u"Arial", std::numeric_limits<float>::quiet_NaN(), false, false, u"abc"), 0);
    EXPECT_EQ(MeasureTextWidth(u"Arial", 12, false, false, u""), 0);
}

TEST(FontMetrics, ScriptFallbacks) {
    // The Windows faces are kept for the document; Linux families covering
    // the script stand in for measuring.
    EXPECT_EQ(ChooseFallbackFont(kScriptChinese), u"宋体");
    EXPECT_EQ(ChooseFallbackFont(kScriptKorean), u"宋体");
    EXPECT_EQ(ChooseFallbackFont(kScriptThai), u"Cordia New");
    EXPECT_EQ(ChooseFallbackFont(kScriptNone), DefaultUiFontName());
    EXPECT_EQ(ChooseFallbackFont(1), DefaultUiFontName());
    EXPECT_FALSE(DefaultUiFontName().empty());
    EXPECT_GT(MeasureTextWidth(u"宋体", 12, false, false, u"\u4e2d\u6587"), 0);
    EXPECT_TRUE(FaceCoversText(u"宋体", u"\u4e2d\u6587"));
    EXPECT_FALSE(FaceCoversText(u"Arial", u"\u4e2d\u6587"));
    EXPECT_TRUE(FaceCoversText(u"Arial", u"Plain text"));
}

}  // namespace
