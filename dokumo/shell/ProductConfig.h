// The product configuration over "Config.ini".
//
// The file lives in the writable data folder: the program folder while it
// is writable, otherwise the user's configuration folder (see
// platform::WritableDataFolder). A Config.ini shipped in a read-only program
// folder seeds the user's values until the first write. UI thread only.
#pragma once

#include <QString>

#include "jobs/JobTypes.h"
#include "shell/IniFile.h"

class TLanguageMgr;

class TProductConfig {
public:
    // `appDir`: the program folder; `dataDir`: the writable data folder.
    TProductConfig(const QString& appDir, const QString& dataDir);

    // The whole start-up read: [SYSTEM]; the language list and language;
    // ProductID and the titles; the rest; the default output folder created.
    void Load(TLanguageMgr& languages);
    // The steps of Load, for callers that interleave their own (each reads
    // the file as it is now).
    void LoadSystemSection();
    void LoadProductId();
    // ProductTitle = maker + " " + the "AppName" text; AppTitle adds the
    // five-character version.
    void ComputeTitles(const TLanguageMgr& languages);
    void LoadRest();

    // Writes every written key back. Raises EDokumoError "Unable to write to
    // %s" (read-only file ...).
    void Save();
    // Writes only [SYSTEM] DefLanguage, DefSkinDir, UEOnceCollect, FirstStart.
    void SaveSystemSection();
    // Save at exit: a failure is swallowed; false then.
    bool SaveAtExit() noexcept;

    // Switches the interface language (no-op for the current code): the
    // language list is scanned and selected again, titles recomputed, the
    // skin folder chosen and written at once as [SYSTEM] DefSkinDir.
    void SetLanguage(const QString& code, TLanguageMgr& languages);
    // The skin folder of a language code; empty for an empty code.
    static QString SkinFolderOf(const QString& code);

    const QString& FileName() const { return m_ini.FileName(); }
    const QString& AppDir() const { return m_appDir; }
    TIniFile& Ini() { return m_ini; }

    // Existing Documents folder of the user (XDG user directories) with a
    // trailing "/", or empty.
    static QString MyDocumentsFolder();
    // Documents + ProductTitle; without Documents: "Output" in the data
    // folder, created at once. No trailing "/".
    QString DefaultOutputFolder() const;

    // [SYSTEM]
    int ProductID = 417;
    QString DefLanguage = QStringLiteral("ENG");
    QString DefSkinDir = QStringLiteral("English");
    QString UEEnable = QStringLiteral("0");
    QString UEOnceCollect = QStringLiteral("0");
    QString FirstStart = QStringLiteral("0");
    // [OTHER]
    QString InitDir;
    QString MutexName = QStringLiteral("VH_Dokword");
    bool ShowScanForm = true;
    // [OCR] text recognition of scanned pages: Mode auto, on or off;
    // Languages as "eng+deu", empty for the interface language's and English.
    QString OcrMode = QStringLiteral("auto");
    QString OcrLanguages;
    // [Format]
    TFileFormat InFormat = ffPdf;
    TFileFormat OutFormat = ffWord;
    // Word output: "exact" (one paragraph per line) or "flow" (the lines of
    // a paragraph reflow together).
    QString DocxLayout = QStringLiteral("exact");
    // [OUTPUT]
    bool CustomPath = true;
    QString CustomDir;

    // Derived.
    QString ProductTitle;
    QString AppTitle;
    // Relative to the program folder: "skin/" + DefSkinDir + "/".
    QString SkinPath;

private:
    TFileFormat ReadFormat(const QString& key, TFileFormat fallback) const;

    QString m_appDir;
    QString m_dataDir;
    TIniFile m_ini;
};
