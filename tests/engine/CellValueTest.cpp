// Spreadsheet cells from PDF text: numbers and dates only when plainly so.
#include <gtest/gtest.h>

#include "adapters/CellValue.h"

namespace {

using engine::ReadCellValue;
using engine::TCellValue;

// Covers both thousands conventions, parentheses and a trailing minus as negatives, currency
// signs, and percent divided by a hundred, so "12.5 %" reads 0.125.
TEST(CellValueTest, NumbersInTheirCommonSpellings) {
    const struct {
        const char* text;
        double number;
    } cases[] = {
        {"42", 42},           {"-3.5", -3.5},          {"1,234.50", 1234.5},     {"1.234,50", 1234.5},
        {"1.234.567", 1234567}, {"1,234", 1234},       {"0,75", 0.75},           {"(1,200.00)", -1200},
        {"250-", -250},       {"$ 19.99", 19.99},      {"€1.000,00", 1000},      {"12.5 %", 0.125},
        {"1 500", 0},         {"\xC2\xA0 7", 7},
    };
    for (const auto& c : cases) {
        const TCellValue value = ReadCellValue(c.text);
        // For "1 500", the test checks that the value comes back as kText, and its number column
        // is never compared.
        if (std::string(c.text) == "1 500") {
            EXPECT_EQ(value.kind, TCellValue::TKind::kText) << "a blank inside is not a number: " << c.text;
            continue;
        }
        ASSERT_EQ(value.kind, TCellValue::TKind::kNumber) << c.text;
        EXPECT_DOUBLE_EQ(value.number, c.number) << c.text;
    }
    // The percent case also carries the percent flag besides its scaled number.
    EXPECT_TRUE(ReadCellValue("12.5 %").percent);
}

TEST(CellValueTest, TextStaysText) {
    // Empty text, formulas, bad digit grouping, over-long digit runs, month 13, slash dates and
    // lone signs all stay text.
    for (const char* text : {"", "=1+1", "abc", "12abc", "1,23,4", "1.2.3,4.5", "123456789012345678901234567890",
                             "2021-13-01", "07/08/2021", "--5", "A-1", "+", "%"}) {
        EXPECT_EQ(ReadCellValue(text).kind, TCellValue::TKind::kText) << text;
    }
}

TEST(CellValueTest, IsoDatesOnly) {
    const TCellValue date = ReadCellValue("2024-02-29");
    ASSERT_EQ(date.kind, TCellValue::TKind::kDate);
    EXPECT_EQ(date.year, 2024);
    EXPECT_EQ(date.month, 2);
    EXPECT_EQ(date.day, 29);
    // 2024 has a February 29, but the 30th fails and falls back to text.
    EXPECT_EQ(ReadCellValue("2024-02-30").kind, TCellValue::TKind::kText);
}

}  // namespace
