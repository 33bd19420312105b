// Fixed facts of the program: maker, version, and where its files are.
#pragma once

#include <QString>

inline constexpr const char* kCompanyName = "Varnhold";

// The program's file version, four numbers ("1.0.0.1").
QString AppFileVersion();
// Its first five characters ("1.0.0"), as shown in titles and the log.
QString AppShortVersion();

// The trailing separator rule for folder values: empty or blank stays
// empty; otherwise "/" is appended unless the path ends in "/" or "\".
QString WithTrailingSeparator(const QString& path);
