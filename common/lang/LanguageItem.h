// One language resource file ("Languages/*.dat"): identity, default font,
// help file and, while loaded, its XML document.
#pragma once

#include <QDomDocument>
#include <QString>

#include "lang/LanguageFont.h"

class TLanguageItem {
public:
    explicit TLanguageItem(const QString& path);

    // Parses the file and reads its identity and defaults. False when the
    // file is not XML (`error` says why) or its root is not
    // `LanguageResource` (letter case aside); the document is then dropped.
    bool Load(QString* error = nullptr);
    // Valid: the root check passed and `name` is not empty.
    bool IsValid() const { return m_rootOk && !m_name.isEmpty(); }
    // Drops the document to save memory; identity values stay.
    void DropDocument() { m_document = QDomDocument(); m_loaded = false; }
    bool HasDocument() const { return m_loaded; }

    // Text of `Strings/<key>`; `fallback` when the element is missing.
    QString Lookup(const QString& key, const QString& fallback) const;

    const QString& Path() const { return m_path; }
    const QString& Folder() const { return m_folder; }
    const QString& Id() const { return m_id; }
    const QString& Name() const { return m_name; }
    const QString& LocaleName() const { return m_localeName; }
    int LangID() const { return m_langId; }
    int CodePage() const { return m_codePage; }
    const TLanguageFont& DefaultFont() const { return m_font; }
    const QString& HelpFile() const { return m_helpFile; }
    const QDomDocument& Document() const { return m_document; }

private:
    void ReadIdentity(const QDomElement& root);
    void ReadDefaults(const QDomElement& root);

    QString m_path;
    QString m_folder;
    QString m_id;
    QString m_name;
    QString m_localeName;
    int m_langId = 0;
    int m_codePage = 0;
    TLanguageFont m_font;
    QString m_helpFile;
    QDomDocument m_document;
    bool m_loaded = false;
    bool m_rootOk = false;
};
