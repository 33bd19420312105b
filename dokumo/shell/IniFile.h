// An INI file with private-profile semantics: sections and keys compare
// without letter case, a missing key gives the default, the first of
// duplicate keys counts, and a write creates file, section or key.
#pragma once

#include <QList>
#include <QString>

#include <memory>

class IniDocument;

class TIniFile {
public:
    explicit TIniFile(const QString& fileName);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const QString& FileName() const { return m_fileName; }

    // Reads the file again; a missing or unreadable file reads as empty.
    void Reload();

    QString ReadString(const QString& section, const QString& key, const QString& fallback) const;
    // Decimal, "$"/"0x" hexadecimal; the default for anything else.
    int ReadInteger(const QString& section, const QString& key, int fallback) const;
    // An integer, non-zero meaning true.
    bool ReadBool(const QString& section, const QString& key, bool fallback) const;

    // Write at once, keeping everything else in the file. Raise EDokumoError
    // "Unable to write to %s" when the file cannot be written (read-only
    // file, missing rights); the file is then unchanged.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);

    struct Entry {
        QString section;
        QString key;
        QString value;
    };
    // Writes several keys in one go (same guarantees). A value holding a
    // line break cannot be stored in an INI file; its key is left as it was.
    void WriteEntries(const std::initializer_list<Entry>& entries);
    void WriteEntries(const QList<Entry>& entries);

private:
    QString m_fileName;
    std::unique_ptr<IniDocument> m_document;
};
