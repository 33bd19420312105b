// The page field check: any text against a page count taken from the input.
#include <QString>

#include <cstddef>
#include <cstdint>

#include "convert/PageRange.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first two bytes give the page count (0..65535), the rest the text.
    const int pageCount = data[0] | (data[1] << 8);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));
    const bool valid = IsValidPageRange(text, pageCount);
    // The grammar never accepts a selection that names no page.
    if (valid && pageCount == 0 && text.compare(AllPagesWord(), Qt::CaseInsensitive) != 0) __builtin_trap();
    return 0;
}
