// What a spreadsheet cell should hold for a piece of PDF text: a number
// when the text is plainly one (thousands separators, a decimal comma,
// currency signs, percent, negatives in parentheses or with a trailing
// minus), an ISO date, or else the text itself. In doubt it stays text.
#pragma once

#include <string>

namespace engine {

struct TCellValue {
    enum class TKind { kText, kNumber, kDate } kind = TKind::kText;
    double number = 0;        // kNumber (percent already divided by 100)
    bool percent = false;     // kNumber written from "12 %"
    int year = 0, month = 0, day = 0;  // kDate
};

// `text` is UTF-8.
TCellValue ReadCellValue(const std::string& text);

}  // namespace engine
