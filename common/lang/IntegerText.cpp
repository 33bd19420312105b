/*
 * Parses the integer text forms of settings and language files; the int overload parses at 64-bit
 * width first, then range-checks and narrows.
 */
#include "lang/IntegerText.h"

bool ParseIntegerText(const QString& raw, qlonglong& value) {
    QString text = raw.trimmed();
    bool negative = text.startsWith(u'-');
    // The sign is stripped before the prefix test, so "-$10" reads as -16.
    if (negative || text.startsWith(u'+')) text.remove(0, 1);
    bool ok = false;
    qlonglong v = 0;
    if (text.startsWith(u'$'))
        v = text.mid(1).toLongLong(&ok, 16);
    else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = text.mid(2).toLongLong(&ok, 16);
    else
        v = text.toLongLong(&ok, 10);
    if (!ok) return false;
    value = negative ? -v : v;
    return true;
}

bool ParseIntegerText(const QString& raw, int& value) {
    qlonglong v = 0;
    // Anything within ±0xFFFFFFFF is kept and narrowed, so "$FFFFFFFF" (4294967295) becomes -1 as
    // an int.
    if (!ParseIntegerText(raw, v) || v > 0xFFFFFFFFLL || v < -0xFFFFFFFFLL) return false;
    value = static_cast<int>(v);
    return true;
}
