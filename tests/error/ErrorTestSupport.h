// Fixtures of the error notice tests: program folders with language files,
// configuration and agent settings.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

namespace errortest {

inline bool WriteAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A language file; `forms` goes inside `Forms`, `strings` inside `Strings`.
inline QByteArray LanguageFile(const QByteArray& id, const QByteArray& strings, const QByteArray& forms) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LanguageResource Id=\"" + id + "\" name=\"" + id +
           "\" LangID=\"0\">\n<Strings>" + strings + "</Strings>\n<Forms>" + forms + "</Forms>\n</LanguageResource>\n";
}

// ENU names the window by its component name; DEU by class with a `name`
// attribute and lacks `sLogPath`; FRA has no window element.
inline bool WriteLanguages(const QString& programFolder) {
    const QString folder = programFolder + QStringLiteral("Languages/");
    return WriteAll(folder + "ENU.dat",
                    LanguageFile("ENU",
                                 "<sSorry>The program stopped</sSorry><sPlease>Start it again.</sPlease>"
                                 "<sDetails>More</sDetails><sContact>Support:</sContact><sLogPath>Log:</sLogPath>",
                                 "<frmError Caption=\"Program error\"><btnClose Caption=\"Done\"/></frmError>")) &&
           WriteAll(folder + "DEU.dat",
                    LanguageFile("DEU",
                                 "<sSorry>Das Programm wurde beendet</sSorry><sPlease>Bitte neu starten.</sPlease>"
                                 "<sDetails>Einzelheiten</sDetails><sContact>Kundendienst:</sContact>",
                                 "<TfrmError name=\"frmError\" Caption=\"Fehler\">"
                                 "<item name=\"btnClose\" Caption=\"Schlie\xc3\x9f" "en\"/></TfrmError>")) &&
           WriteAll(folder + "FRA.dat", LanguageFile("FRA", "<sSorry>Le programme s'est arr\xc3\xaat\xc3\xa9</sSorry>", ""));
}

}  // namespace errortest
