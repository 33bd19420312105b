/*
 * Exercises TSmartPtr's reference counting, which the tests read through TReferTableStatic by the
 * raw object pointer, so smart pointers of different static types to one object share one count.
 * CountedText's static counter shows when the last reference destroys the object, and each test
 * zeroes it first because it outlives every test. The last two tests check the page model's type
 * codes, FmtCast, cloning and the alternate font name.
 */
#include <gtest/gtest.h>

#include "pagemodel/FmtData.h"

using namespace nsVHPDF;

namespace {

// Counts destructions so the tests can see when an object really goes.
struct CountedText : TFmtText {
    static inline int destroyed = 0;
    ~CountedText() override { ++destroyed; }
};

TEST(SmartPtr, LastReferenceDestroysTheObject) {
    CountedText::destroyed = 0;
    auto* raw = new CountedText;
    {
        TSmartPtr<TFmtText> a(raw);
        // Converting to the base type adds to the same object's entry, hence a count of 2.
        TSmartPtr<TFmtData> b(a);  // same object through its base
        EXPECT_EQ(TReferTableStatic::Count(raw), 2);
        a.reset();
        EXPECT_EQ(CountedText::destroyed, 0);
    }
    EXPECT_EQ(CountedText::destroyed, 1);
    EXPECT_EQ(TReferTableStatic::Count(raw), 0);
}

TEST(SmartPtr, ObjectHeldFromTheOtherSideSurvivesRelease) {
    CountedText::destroyed = 0;
    auto* raw = new CountedText;
    TReferTableStatic::AddRef(raw);  // the engine's own reference
    { TSmartPtr<TFmtText> writer(raw); }
    EXPECT_EQ(CountedText::destroyed, 0);
    // The writer's release left only the engine's reference; releasing that does not destroy the
    // object, so the test deletes it itself.
    EXPECT_FALSE(TReferTableStatic::RelRef(raw));
    delete raw;
}

TEST(SmartPtr, MoveAndAssignKeepCountsRight) {
    CountedText::destroyed = 0;
    TSmartPtr<TFmtText> a(new CountedText);
    TSmartPtr<TFmtText> b(new CountedText);
    b = a;  // b's first object goes
    EXPECT_EQ(CountedText::destroyed, 1);
    TSmartPtr<TFmtText> c(std::move(a));
    EXPECT_FALSE(a);
    // The move hands a's reference to c without adding one: b and c hold the object, count 2.
    EXPECT_EQ(TReferTableStatic::Count(c.get()), 2);
    b = std::move(c);
    // Move-assigning drops b's old reference to the same object and takes over c's, leaving 1.
    EXPECT_EQ(TReferTableStatic::Count(b.get()), 1);
    b.reset();
    EXPECT_EQ(CountedText::destroyed, 2);
}

TEST(PageModel, TypeCodesAndCasts) {
    TFmtDataPtr page(new TFmtPage);
    TFmtDataPtr jpeg(new TFmtJpeg);
    TFmtDataPtr polygon(new TFmtPolygon);
    EXPECT_EQ(page->TypeCode(), 0x11020u);
    EXPECT_EQ(jpeg->TypeCode(), 0x30030u);
    EXPECT_EQ(polygon->TypeCode(), 0x70040u);
    // FmtCast converts only when the object's kind matches the code given.
    EXPECT_TRUE(FmtCast<TFmtPage>(page, kFmtPage));
    EXPECT_FALSE(FmtCast<TFmtText>(page, kFmtText));
    // Cloning a page through the base yields an element; CopyPage keeps the page.
    std::unique_ptr<TFmtData> clone(page->Clone());
    EXPECT_EQ(clone->TypeCode(), 0x11010u);
    std::unique_ptr<TFmtPage> copy(static_cast<TFmtPage*>(page.get())->CopyPage());
    EXPECT_EQ(copy->TypeCode(), 0x11020u);
}

TEST(PageModel, AlternateFontNameWins) {
    TFmtTextAttr attr;
    attr.fontName = u"Arial";
    EXPECT_EQ(attr.EffectiveFontName(), u"Arial");
    attr.altFontName = u"Carlito";
    EXPECT_EQ(attr.EffectiveFontName(), u"Carlito");
}

}  // namespace
