// Windows locale identifiers (LangID) as used in the language files.
#pragma once

#include <QString>

// The locale name ("en-US") of `langId`, or empty for an identifier this
// system does not know.
QString LocaleNameOfLangID(int langId);
