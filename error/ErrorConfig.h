// The configuration the error notice reads: which file, and the keys of
// its section `System`.
#pragma once

#include <QString>

// The configuration file for the command-line argument `argument` (may be
// empty): the argument when it names an existing file, else "Config.ini" in
// `programFolder`; either way with its extension replaced by ".ini".
QString ErrorConfigFile(const QString& argument, const QString& programFolder);

// Replaces the extension of the file name in `path` by `extension` (with its
// dot), or appends it when the name has none.
QString ChangeFileExt(const QString& path, const QString& extension);

// The keys of [System]; section and key names compare without letter case.
// A missing file reads as all defaults; an empty value stays empty.
struct TErrorConfig {
    QString DefLanguage = QStringLiteral("ENU");
    QString DefSkin = QStringLiteral("English");
    QString SkinPath = QStringLiteral("Skin");

    static TErrorConfig Read(const QString& fileName);
};

// Values are read into a buffer of this many characters, terminator
// included; longer values are cut.
inline constexpr int kConfigValueBuffer = 2048;
