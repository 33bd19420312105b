// The page-selection check, case by case.
#include <gtest/gtest.h>

#include "DriverTestSupport.h"
#include "convert/PageRange.h"

namespace {

// One case of the page-selection check: the selection text, the page count it is checked against,
// the expected verdict, and the reason printed beside a failing case.
struct TRangeCase {
    const char* text;
    int pageCount;
    bool valid;
    const char* why;
};

// Every case checks against 10 pages, so "10" is the last page accepted and "11" the first
// refused; the accepted forms are single pages and dash ranges joined by commas, each part above
// the one before it.
const TRangeCase kCases[] = {
    {"All", 10, true, "the all-pages word"},
    {"ALL", 10, true, "the word without letter case"},
    {"5", 10, true, "one page"},
    {"1, 3 ,5-7", 10, true, "blanks around numbers"},
    {"1-3,5-7", 10, true, "two ranges"},
    {"1,3,5-7", 10, true, "pages and a range"},
    {"10", 10, true, "the last page"},
    {"11", 10, false, "past the last page"},
    {"0", 10, false, "page 0"},
    {"1 0", 10, false, "a blank inside a number"},
    {"2-", 10, false, "trailing dash"},
    {"2,", 10, false, "trailing comma"},
    {",2", 10, false, "leading comma"},
    {"1,,2", 10, false, "empty part"},
    {"1-3-5", 10, false, "two dashes without a comma"},
    {"5-7,1", 10, false, "numbers must increase"},
    {"5,3", 10, false, "descending pages"},
    {"3-3", 10, false, "a range of one page"},
    {"1-3,2", 10, false, "overlapping"},
    {"1,1", 10, false, "repeated page"},
    {"", 10, false, "empty text"},
    {"x", 10, false, "not a number"},
    {"-2", 10, false, "negative"},
    {"99999999999", 10, false, "too large to read"},
};

TEST(PageRangeTest, AcceptsExactlyTheGrammar) {
    PrepareDriverTests();
    for (const TRangeCase& c : kCases)
        EXPECT_EQ(IsValidPageRange(QString::fromUtf8(c.text), c.pageCount), c.valid) << c.text << ": " << c.why;
}

TEST(PageRangeTest, MessageJoinsBothTexts) {
    PrepareDriverTests();
    // The expected message is two sentences joined by "\n\r", in that order.
    EXPECT_EQ(InvalidPageRangeMessage(),
              QStringLiteral("The page selection is not valid.\n\rEnter page numbers and ranges in ascending order "
                             "within the page count, for example 1,3,5,6-10."));
}

}  // namespace
