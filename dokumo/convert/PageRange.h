// The page-selection check: the "all pages" word, or page numbers and
// ranges in strictly ascending order within the page count.
#pragma once

#include <QString>

// True for the language's "all pages" text (key "sAll", letter case aside)
// and for a text such as "1, 3 ,5-7" whose numbers strictly increase, are
// at least 1 and at most `pageCount`, with at most one "-" between commas
// and no leading, trailing or doubled separator.
bool IsValidPageRange(const QString& text, int pageCount);

// The text shown when a selection is rejected: sInvalidSelPages, a line
// feed and a carriage return, then sInvalidSelPages1.
QString InvalidPageRangeMessage();

// The language's word for all pages (key "sAll").
QString AllPagesWord();
