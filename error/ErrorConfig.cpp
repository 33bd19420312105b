/*
 * Finds and reads the error notice's configuration. ErrorConfigFile chooses the file. Read parses
 * it with SimpleIni and copies up to three keys of section System over the defaults of
 * TErrorConfig.
 */
#include "ErrorConfig.h"

#include <QFile>
#include <QFileInfo>

#define SI_NO_CONVERSION
#include <SimpleIni.h>

namespace {

// Anything larger is not a configuration of ours; it reads as empty.
constexpr qint64 kMaxIniSize = 4 * 1024 * 1024;

QString WithSlash(const QString& folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

}  // namespace

// Only a dot after the last slash counts as an extension. For example, "dir/Cfg.txt" gives
// "dir/Cfg.ini" and "a.b/Cfg" gives "a.b/Cfg.ini".
QString ChangeFileExt(const QString& path, const QString& extension) {
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot > slash) return path.left(dot) + extension;
    return path + extension;
}

QString ErrorConfigFile(const QString& argument, const QString& programFolder) {
    // An empty argument, or one that is not an existing file, falls back to the program folder.
    // The extension change below also applies to a chosen argument, so "x.cfg" leads to reading
    // "x.ini".
    const QString chosen = !argument.isEmpty() && QFileInfo(argument).isFile()
                               ? argument
                               : WithSlash(programFolder) + QStringLiteral("Config.ini");
    return ChangeFileExt(chosen, QStringLiteral(".ini"));
}

TErrorConfig TErrorConfig::Read(const QString& fileName) {
    TErrorConfig config;
    // Case-insensitive sections and keys; the first of duplicate keys counts.
    CSimpleIniA ini(/*isUtf8=*/true, /*multiKey=*/true, /*multiLine=*/false);
    QFile file(fileName);
    if (file.size() <= kMaxIniSize && file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (ini.LoadData(bytes.constData(), static_cast<size_t>(bytes.size())) < 0) ini.Reset();
    }
    const auto read = [&ini](const char* key, QString& value) {
        const char* text = ini.GetValue("System", key, nullptr);
        // A missing key keeps the default. A key that is present but empty overwrites the default
        // with empty text.
        if (!text) return;
        QString whole = QString::fromUtf8(text);
        // Keeps at most kConfigValueBuffer - 1 characters, so a 3000-character value is cut to
        // 2047.
        whole.truncate(kConfigValueBuffer - 1);
        value = whole;
    };
    read("DefLanguage", config.DefLanguage);
    read("DefSkin", config.DefSkin);
    read("SkinPath", config.SkinPath);
    return config;
}
