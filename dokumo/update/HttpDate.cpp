/*
 * Reads header dates by splitting the text into words and sorting each word into weekday, month
 * name, clock, AM/PM, numeric zone, number or UTC name; any other word rejects the whole text. The
 * fields are assembled with timegm as UTC and the zone offset is subtracted. FormatHttpDate writes
 * the fixed RFC 1123 form from gmtime_r.
 */
#include "update/HttpDate.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <vector>

#include "update/HttpUrl.h"

namespace {

constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Only the first three letters count, case-insensitively, so "November" and "nov" both give 10.
int MonthIndex(const std::string& word) {
    if (word.size() < 3) return -1;
    for (size_t i = 0; i < kMonths.size(); ++i)
        if (EqualsNoCase(word.substr(0, 3), kMonths[i])) return static_cast<int>(i);
    return -1;
}

bool IsDay(const std::string& word) {
    if (word.size() < 3) return false;
    for (const char* day : kDays)
        if (EqualsNoCase(word.substr(0, 3), day)) return true;
    return false;
}

// The 9-digit limit keeps every std::stoi on these words inside int.
bool AllDigits(const std::string& word) {
    if (word.empty() || word.size() > 9) return false;
    for (char c : word)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Runs of separators produce no empty words; dashes split only when asked to.
std::vector<std::string> Split(const std::string& text, bool dashes) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == ',' || c == '\t' || (dashes && c == '-')) {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// Accepts two or three colon fields: "08:49" gives 8, 49, 0, while "8:49:37:01" fails. A second of
// 60 is allowed.
bool ParseClock(const std::string& word, int& h, int& m, int& s) {
    h = m = s = 0;
    int fields[3] = {0, 0, 0};
    int count = 0;
    std::string part;
    for (size_t i = 0; i <= word.size(); ++i) {
        if (i == word.size() || word[i] == ':') {
            if (!AllDigits(part) || count == 3) return false;
            fields[count++] = std::stoi(part);
            part.clear();
        } else {
            part += word[i];
        }
    }
    if (count < 2) return false;
    h = fields[0];
    m = fields[1];
    s = fields[2];
    return h < 24 && m < 60 && s < 61;
}

}  // namespace

std::optional<std::time_t> ParseHttpDate(const std::string& input) {
    const std::string text = TrimAscii(input);
    const size_t dash = text.find('-'), blank = text.find(' ');
    // "-" separates the date only when it comes before the first blank of the
    // date itself (after an optional weekday).
    size_t dateStart = 0;
    // "Sunday, 06-Nov-94 08:49:37 GMT": the first blank is at 7, "Sunday," is a weekday, so
    // dateStart is 8 and dateBlank 17. The dash at 10 lies between them, so the words are Sunday,
    // 06, Nov, 94, 08:49:37 and GMT.
    if (blank != std::string::npos && IsDay(text.substr(0, blank))) dateStart = blank + 1;
    const size_t dateBlank = text.find(' ', dateStart);
    const bool dashed = dash != std::string::npos && dash >= dateStart && dash < dateBlank;
    std::vector<std::string> words;
    if (dashed) {
        // Only the date's own dashes split; a "-hhmm" zone keeps its sign.
        words = Split(text.substr(0, dateBlank), true);
        for (const std::string& w : Split(dateBlank == std::string::npos ? "" : text.substr(dateBlank), false))
            words.push_back(w);
    } else {
        words = Split(text, false);
    }
    size_t i = 0;
    // A leading weekday is skipped; a weekday anywhere else is an unknown word and fails.
    if (i < words.size() && IsDay(words[i]) && MonthIndex(words[i]) < 0) ++i;

    int day = -1, month = -1, year = -1, h = 0, m = 0, s = 0;
    bool haveClock = false;
    int zoneMinutes = 0;
    for (; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (month < 0 && MonthIndex(w) >= 0 && !AllDigits(w)) {
            month = MonthIndex(w);
        } else if (w.find(':') != std::string::npos && !haveClock) {
            if (!ParseClock(w, h, m, s)) return std::nullopt;
            haveClock = true;
        } else if (EqualsNoCase(w, "AM") || EqualsNoCase(w, "PM")) {
            if (!haveClock || h > 12) return std::nullopt;
            if (EqualsNoCase(w, "PM") && h < 12) h += 12;
            if (EqualsNoCase(w, "AM") && h == 12) h = 0;
        } else if ((w[0] == '+' || w[0] == '-') && w.size() == 5 && AllDigits(w.substr(1))) {
            const int value = std::stoi(w.substr(1));
            zoneMinutes = (value / 100) * 60 + value % 100;
            if (w[0] == '-') zoneMinutes = -zoneMinutes;
        } else if (AllDigits(w)) {
            // The first number of at most two digits is the day and the next number the year. For
            // "Sun Nov  6 08:49:37 1994" that is day 6, year 1994; a third number fails.
            if (day < 0 && w.size() <= 2)
                day = std::stoi(w);
            else if (year < 0)
                year = std::stoi(w);
            else
                return std::nullopt;
        } else if (EqualsNoCase(w, "GMT") || EqualsNoCase(w, "UTC") || EqualsNoCase(w, "Z")) {
            // UTC already
        } else {
            return std::nullopt;
        }
    }
    if (day < 1 || day > 31 || month < 0 || year < 0) return std::nullopt;
    // Two-digit years: 94 becomes 1994 and 05 becomes 2005.
    if (year < 80)
        year += 2000;
    else if (year < 100)
        year += 1900;
    if (year < 1970 || year > 9999) return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month;
    tm.tm_mday = day;
    tm.tm_hour = h;
    tm.tm_min = m;
    tm.tm_sec = s;
    const std::time_t utc = timegm(&tm);
    if (utc == static_cast<std::time_t>(-1)) return std::nullopt;
    // A time of 10:00 with zone +0130 gives 08:30 UTC.
    return utc - static_cast<std::time_t>(zoneMinutes) * 60;
}

std::string FormatHttpDate(std::time_t when) {
    std::tm tm{};
    gmtime_r(&when, &tm);
    char buffer[64];
    // %.2d pads with a zero, as in "06"; the modulo keeps the table indices in range.
    std::snprintf(buffer, sizeof buffer, "%s, %.2d %s %.4d %.2d:%.2d:%.2d GMT", kDays[tm.tm_wday % 7], tm.tm_mday,
                  kMonths[tm.tm_mon % 12], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buffer;
}
