/*
 * Decides whether a piece of text is an ISO date, a number or plain text, and fills a TCellValue
 * that stays kText unless one reading succeeds. ReadCellValue trims the text and tries the date
 * pattern first. It then peels off parentheses, a trailing minus, a percent sign, one currency
 * sign and a leading sign, in that order. Finally it picks '.' or ',' as the decimal mark from how
 * many of each there are and where they sit, and ReadPlain checks the grouping and digit count
 * before converting.
 */
#include "adapters/CellValue.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

namespace engine {
namespace {

// Digits are counted from the first non-zero one, so leading zeros, as in 0.0005, do not count
// toward the limit.
constexpr int kMaxDigits = 15;  // what a double keeps exactly

bool StartsWith(const std::string& text, size_t at, const char* prefix) {
    return text.compare(at, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Removes one currency sign (ASCII or UTF-8) from either end.
std::string WithoutCurrency(std::string text) {
    // Only the first sign in this order that matches is removed, and only from one end: "$$5"
    // becomes "$5", which then fails the digit test and stays text.
    static const char* const signs[] = {"$", "€", "£", "¥", "₹", "₩", "CHF", "USD", "EUR", "GBP"};
    for (const char* sign : signs) {
        const size_t n = std::char_traits<char>::length(sign);
        // The strict size test leaves a bare sign unchanged instead of returning an empty string.
        if (text.size() > n && StartsWith(text, 0, sign)) return text.substr(n);
        if (text.size() > n && text.compare(text.size() - n, n, sign) == 0) return text.substr(0, text.size() - n);
    }
    return text;
}

std::string Trim(const std::string& text) {
    size_t a = 0, b = text.size();
    // Leading blanks skip one byte for ASCII whitespace and two for the two-byte sequence;
    // trailing blanks are ASCII whitespace only.
    while (a < b && (std::isspace(static_cast<unsigned char>(text[a])) || StartsWith(text, a, "\xC2\xA0")))
        a += text[a] == ' ' || std::isspace(static_cast<unsigned char>(text[a])) ? 1 : 2;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
    return text.substr(a, b - a);
}

// Digits with optional grouping and one decimal mark. `decimal` is '.' or
// ','; the other is the group separator, groups of three after the first.
bool ReadPlain(const std::string& text, char decimal, double& value) {
    const char group = decimal == '.' ? ',' : '.';
    std::string digits;
    int significant = 0;
    size_t i = 0, groupRun = 0;
    bool grouped = false, seenDecimal = false, any = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits += c;
            any = true;
            if (significant > 0 || c != '0') ++significant;
            ++groupRun;
        } else if (c == group && !seenDecimal) {
            // The first group may hold one to three digits, later ones exactly three: "1,234,567"
            // with '.' as decimal gives runs 1, 3, 3 and passes, while "12,34" fails at the end
            // with a run of 2.
            if (!any || (grouped && groupRun != 3) || (!grouped && groupRun > 3)) return false;
            grouped = true;
            groupRun = 0;
        } else if (c == decimal && !seenDecimal) {
            if (grouped && groupRun != 3) return false;
            seenDecimal = true;
            digits += '.';
            groupRun = 0;
            // After the decimal mark neither grouping nor a second mark is allowed: a group
            // separator there falls to the final else and fails.
            grouped = false;
        } else {
            return false;
        }
    }
    if (!any || significant > kMaxDigits) return false;
    if (grouped && groupRun != 3) return false;
    // digits holds only ASCII digits and at most one '.', whichever mark the text used.
    value = std::strtod(digits.c_str(), nullptr);
    return true;
}

}  // namespace

TCellValue ReadCellValue(const std::string& original) {
    TCellValue result;
    std::string text = Trim(original);
    // Text longer than 40 bytes after trimming stays text.
    if (text.empty() || text.size() > 40) return result;

    // ISO dates only: other orders are ambiguous.
    if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        // Any ten-character text with '-' at positions 4 and 7 leaves this branch as a date or as
        // text, never as a number.
        int y = 0, m = 0, d = 0;
        bool digits = true;
        for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) digits = digits && std::isdigit(static_cast<unsigned char>(text[i]));
        if (digits) {
            y = std::atoi(text.substr(0, 4).c_str()), m = std::atoi(text.substr(5, 2).c_str()),
            d = std::atoi(text.substr(8, 2).c_str());
            static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            if (y >= 1900 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= days[m - 1]) {
                result.kind = TCellValue::TKind::kDate;
                result.year = y, result.month = m, result.day = d;
            }
        }
        return result;
    }

    // Worked example: "(12.5 %)" sets negative, drops the percent sign, reads 12.5 and yields
    // -0.125 with percent set.
    bool negative = false;
    if (text.size() > 2 && text.front() == '(' && text.back() == ')') {
        negative = true;
        text = Trim(text.substr(1, text.size() - 2));
    }
    if (!negative && text.size() > 1 && text.back() == '-') {
        negative = true;
        text = Trim(text.substr(0, text.size() - 1));
    }
    bool percent = false;
    if (text.size() > 1 && text.back() == '%') {
        percent = true;
        text = Trim(text.substr(0, text.size() - 1));
    }
    text = Trim(WithoutCurrency(text));
    if (!negative && text.size() > 1 && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text = Trim(text.substr(1));
    }
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front()))) return result;

    // One mark only and three digits after it: a group separator ("1,234"
    // in English, "1.234" in German) cannot be told from a decimal mark;
    // English reading is taken for a comma only with groups before it.
    double value = 0;
    // Examples: "1.234,56" has its last comma after its last dot, so ',' is decimal and it gives
    // 1234.56. "1.234.567" gives 1234567. "1,234", with three digits after the comma, gives 1234,
    // and "1,5" gives 1.5. Other texts, such as "1,234,567" or "3.75", read '.' as decimal.
    const size_t commas = std::count(text.begin(), text.end(), ','), dots = std::count(text.begin(), text.end(), '.');
    bool read = false;
    if (commas > 0 && dots > 0) {
        read = text.rfind(',') > text.rfind('.') ? ReadPlain(text, ',', value) : ReadPlain(text, '.', value);
    } else if (dots > 1 && commas == 0) {
        read = ReadPlain(text, ',', value);
    } else if (commas == 1 && dots == 0) {
        const size_t after = text.size() - text.find(',') - 1;
        read = after == 3 ? ReadPlain(text, '.', value) : ReadPlain(text, ',', value);
    } else {
        read = ReadPlain(text, '.', value);
    }
    if (!read) return result;
    result.kind = TCellValue::TKind::kNumber;
    result.number = (negative ? -value : value) / (percent ? 100.0 : 1.0);
    result.percent = percent;
    return result;
}

}  // namespace engine
