// Dates of HTTP headers and cookies.
#pragma once

#include <ctime>
#include <optional>
#include <string>

// Reads the date forms servers send: RFC 1123 ("Sun, 06 Nov 1994 08:49:37
// GMT"), RFC 850 ("Sunday, 06-Nov-94 ..."), asctime ("Sun Nov  6 08:49:37
// 1994"), with an optional "AM"/"PM" and "+hhmm"/"-hhmm" zone. Two-digit
// years: below 80 are 20xx, else 19xx. Returns seconds since the epoch (UTC),
// nothing when the text is no date.
std::optional<std::time_t> ParseHttpDate(const std::string& text);

// "Sun, 06 Nov 1994 08:49:37 GMT".
std::string FormatHttpDate(std::time_t when);
