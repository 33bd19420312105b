#include "shell/IniFile.h"

#include <QFile>
#include <QFileInfo>

#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include "jobs/DokumoError.h"
#include "lang/IntegerText.h"
#include "platform/WholeFile.h"

// Keys and values are UTF-8; multi-key mode keeps duplicates so that the
// first one can be read, as the platform's INI functions do.
class IniDocument : public CSimpleIniA {
public:
    IniDocument() : CSimpleIniA(/*isUtf8=*/true, /*multiKey=*/true, /*multiLine=*/false) {}
};

namespace {

// Files larger than this are not INI files of ours; they read as empty.
constexpr qint64 kMaxIniSize = 4 * 1024 * 1024;

void LoadInto(const QString& fileName, IniDocument& doc) {
    doc.Reset();
    QFile file(fileName);
    if (file.size() > kMaxIniSize || !file.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = file.readAll();
    if (doc.LoadData(bytes.constData(), static_cast<size_t>(bytes.size())) < 0) doc.Reset();
}

}  // namespace

TIniFile::TIniFile(const QString& fileName) : m_fileName(fileName), m_document(std::make_unique<IniDocument>()) {
    Reload();
}

TIniFile::~TIniFile() = default;

void TIniFile::Reload() {
    LoadInto(m_fileName, *m_document);
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& fallback) const {
    const char* value = m_document->GetValue(section.toUtf8().constData(), key.toUtf8().constData(), nullptr);
    return value ? QString::fromUtf8(value) : fallback;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int fallback) const {
    int value = 0;
    return ParseIntegerText(ReadString(section, key, QString()), value) ? value : fallback;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool fallback) const {
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    WriteEntries({{section, key, value}});
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::WriteEntries(const std::initializer_list<Entry>& entries) {
    WriteEntries(QList<Entry>(entries));
}

void TIniFile::WriteEntries(const QList<Entry>& entries) {
    const auto fail = [this] { throw EDokumoError(QStringLiteral("Unable to write to %1").arg(m_fileName)); };
    const QFileInfo info(m_fileName);
    // A read-only file stays read-only: replacing it would bypass that.
    if (info.exists() && !info.isWritable()) fail();

    // Start from the file as it is now: other parts of the program write
    // their own sections into it.
    IniDocument doc;
    LoadInto(m_fileName, doc);
    for (const Entry& entry : entries) {
        // A line break would end the value and start a key of its own: such
        // a value cannot be stored, and the old one stays.
        if (entry.value.contains(u'\n') || entry.value.contains(u'\r')) continue;
        const QByteArray section = entry.section.toUtf8();
        const QByteArray key = entry.key.toUtf8();
        const QByteArray value = entry.value.toUtf8();
        if (doc.SetValue(section.constData(), key.constData(), value.constData(), nullptr, true) < 0) fail();
    }
    std::string text;
    if (doc.Save(text) < 0) fail();
    // QSaveFile takes a short write (disk full) for success; this does not.
    if (!platform::WriteWholeFile(QFile::encodeName(m_fileName).toStdString(), text)) fail();
    LoadInto(m_fileName, *m_document);
}
