/*
 * Tests font lookup against the families installed on the machine. Family names match without
 * regard to letter case, and a known name such as Arial also counts through its metric-compatible
 * family. SubstituteFamily returns a standard serif, sans or monospaced family for a missing face
 * and keeps an installed one. It returns an empty name when the text is CJK or Thai, leaving the
 * choice to the producer.
 */
#include <gtest/gtest.h>

#include "layout/FontSubstitute.h"

using namespace engine;

namespace {

TEST(FontSubstitute, InstalledFamiliesAndStandardFaces) {
    EXPECT_TRUE(IsFamilyInstalled("Liberation Serif"));
    EXPECT_TRUE(IsFamilyInstalled("liberation serif"));  // without letter case
    EXPECT_TRUE(IsFamilyInstalled("Arial"));              // through its metric-compatible family
    EXPECT_TRUE(IsFamilyInstalled("Times New Roman"));
    EXPECT_FALSE(IsFamilyInstalled("ACaslon"));
    EXPECT_FALSE(IsFamilyInstalled(""));
}

TEST(FontSubstitute, MissingFacesGetTheStandardFamilyOfTheirKind) {
    struct Row {
        const char* family;
        bool serif, monospaced;
        std::u16string text;
        const char* expected;
        const char* why;
    };
    const Row rows[] = {
        {"ACaslon", true, false, u"Armstrong", "Times New Roman", "serif face"},
        {"NoSuchSans", false, false, u"Armstrong", "Arial", "sans face"},
        {"Monospace821BT", false, true, u"int main()", "Courier New", "monospaced face"},
        {"NoSuchSans", false, false, u"\u0391\u03b8\u03ae\u03bd\u03b1 \u2013 \u041c\u0438\u0440", "Arial", "Greek, Cyrillic, punctuation"},
        {"Arial", false, false, u"Armstrong", "", "installed: kept"},
        {"NoSuchSans", false, false, u"\u4e2d\u6587", "", "CJK is the producer's fallback"},
        {"NoSuchSans", false, false, u"\u0e44\u0e17\u0e22", "", "Thai is the producer's fallback"},
    };
    // An empty expected name means no substitution: the face is installed, or the text's script is
    // left to the producer.
    for (const Row& row : rows)
        EXPECT_EQ(SubstituteFamily(row.family, row.serif, row.monospaced, row.text), row.expected) << row.why;
}

}  // namespace
