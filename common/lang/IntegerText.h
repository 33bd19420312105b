// Integers as settings and language files write them.
#pragma once

#include <QString>

// Decimal, "$" hexadecimal or "0x" hexadecimal, with an optional sign; values
// up to 0xFFFFFFFF wrap into the 32-bit range. False for anything else.
bool ParseIntegerText(const QString& text, int& value);

// The same forms at full 64-bit width, without wrapping.
bool ParseIntegerText(const QString& text, qlonglong& value);
