/*
 * Checks a page-selection text and builds the message shown when it fails. IsValidPageRange cuts
 * the text at each ',' and '-' and passes every piece to accept, which needs a whole number above
 * the previous one and no higher than the page count. A dash counter reset at each comma makes a
 * second '-' in one group fail, as in "1-3-5".
 */
#include "convert/PageRange.h"

#include "lang/LanguageMgr.h"

namespace {

// The trimmed text as a page number; false when it is not one.
bool ReadPageNumber(const QString& text, int& number) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return false;
    for (QChar c : trimmed)
        if (!c.isDigit()) return false;  // "1 0", "+1", "x"
    bool ok = false;
    number = trimmed.toInt(&ok);
    return ok;
}

}  // namespace

QString AllPagesWord() {
    return LangText(QStringLiteral("sAll"), QStringLiteral("All"));
}

bool IsValidPageRange(const QString& text, int pageCount) {
    if (text.compare(AllPagesWord(), Qt::CaseInsensitive) == 0) return true;
    if (text.isEmpty() || text.endsWith(u',') || text.endsWith(u'-')) return false;
    int start = 0;
    int previous = 0;
    int dashes = 0;
    auto accept = [&](const QString& part) {
        int number = 0;
        // Strict increase also rejects a range such as "3-3" and any repeated number; "1,3-5" with
        // 5 pages passes as 1, then 3, then 5.
        if (!ReadPageNumber(part, number) || number <= previous || number > pageCount) return false;
        previous = number;
        return true;
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u',' && c != u'-') continue;
        if (c == u',') {
            dashes = 0;
        } else if (++dashes == 2) {
            return false;
        }
        if (!accept(text.mid(start, i - start))) return false;
        start = i + 1;
    }
    return accept(text.mid(start));
}

QString InvalidPageRangeMessage() {
    return LangText(QStringLiteral("sInvalidSelPages"), QStringLiteral("The page selection is not valid.")) +
           QStringLiteral("\n\r") +
           LangText(QStringLiteral("sInvalidSelPages1"),
                    QStringLiteral("Enter page numbers and ranges in ascending order within the page count, "
                                   "for example 1,3,5,6-10."));
}
