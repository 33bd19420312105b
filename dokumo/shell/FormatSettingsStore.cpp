/*
 * Maps the job's four format setting objects to INI sections and carries each setting's own
 * published properties across as text. Sections pairs each section name with its setting.
 * OwnProperties keeps only the properties declared by the setting's most-derived class, so
 * inherited ones are neither read nor written. LoadFormatSettings reloads the file, then converts
 * each present key with ReadValue and writes it only when valid. SaveFormatSettings gathers every
 * property through WriteValue and passes all of them to a single WriteEntries call.
 */
#include "shell/FormatSettingsStore.h"

#include <QMetaProperty>

#include <utility>

#include "jobs/DokumoProj.h"
#include "lang/IntegerText.h"
#include "shell/IniFile.h"

namespace {

using TSection = std::pair<QString, TSetting*>;

QList<TSection> Sections(const TDokumoProj& job) {
    return {
        {QStringLiteral("HtmlSetting"), job.HtmlSetting()},
        {QStringLiteral("ExcelSetting"), job.ExcelSetting()},
        {QStringLiteral("EpubSetting"), job.EpubSetting()},
        {QStringLiteral("ImageSetting"), job.ImageSetting()},
    };
}

// The properties the setting class itself publishes (not its bases').
QList<QMetaProperty> OwnProperties(const QObject* setting) {
    const QMetaObject* meta = setting->metaObject();
    QList<QMetaProperty> properties;
    // propertyOffset is the index of the first property this class declares; lower indices belong
    // to its base classes.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) properties << meta->property(i);
    return properties;
}

// The stored text as a value of the property's type; invalid when the text
// does not read as one.
QVariant ReadValue(const QMetaProperty& property, const QString& text) {
    int number = 0;
    switch (property.typeId()) {
        case QMetaType::Bool:
            // Bool accepts only the integers 0 and 1: "2" or "yes" gives an invalid value, which
            // leaves the property unchanged.
            if (!ParseIntegerText(text, number) || (number != 0 && number != 1)) return QVariant();
            return QVariant(number == 1);
        case QMetaType::Int:
            return ParseIntegerText(text, number) ? QVariant(number) : QVariant();
        case QMetaType::UInt:
            if (!ParseIntegerText(text, number) || number < 0) return QVariant();
            return QVariant(static_cast<uint>(number));
        case QMetaType::QString:
            return QVariant(text);
        default:
            return QVariant();
    }
}

QString WriteValue(const QMetaProperty& property, const QVariant& value) {
    // Bool is stored as "1" or "0", so ReadValue's integer rule reads it back.
    if (property.typeId() == QMetaType::Bool) return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return value.toString();
}

}  // namespace

void LoadFormatSettings(TIniFile& ini, TDokumoProj& job) {
    ini.Reload();
    for (const auto& [section, setting] : Sections(job)) {
        for (const QMetaProperty& property : OwnProperties(setting)) {
            const QString text = ini.ReadString(section, QLatin1String(property.name()), QString());
            if (text.isNull()) continue;
            const QVariant value = ReadValue(property, text.trimmed());
            if (value.isValid()) property.write(setting, value);
        }
    }
}

void SaveFormatSettings(TIniFile& ini, const TDokumoProj& job) {
    QList<TIniFile::Entry> entries;
    for (const auto& [section, setting] : Sections(job))
        for (const QMetaProperty& property : OwnProperties(setting))
            entries.append({section, QLatin1String(property.name()), WriteValue(property, property.read(setting))});
    ini.WriteEntries(entries);
}
