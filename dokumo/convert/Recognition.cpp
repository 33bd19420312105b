#include "convert/Recognition.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

struct TModelOfLanguage {
    const char* language;  // ISO 639-1
    const char* model;
};
// The interface languages that have a model package of their own.
const TModelOfLanguage kModels[] = {
    {"de", "deu"}, {"fr", "fra"}, {"es", "spa"}, {"zh", "chi_sim"}, {"ja", "jpn"},
    {"ar", "ara"}, {"ru", "rus"}, {"it", "ita"}, {"pt", "por"},     {"nl", "nld"},
};
const char* const kModeNames[] = {"off", "auto", "on"};

}  // namespace

bool RecognitionModeFromName(const QString& name, int32_t& mode) {
    for (int32_t m = kRecognitionOff; m <= kRecognitionOn; ++m) {
        if (name.compare(QLatin1String(kModeNames[m]), Qt::CaseInsensitive) == 0) {
            mode = m;
            return true;
        }
    }
    return false;
}

QString RecognitionModeName(int32_t mode) {
    return QLatin1String(kModeNames[mode >= kRecognitionOff && mode <= kRecognitionOn ? mode : kRecognitionAuto]);
}

bool IsRecognitionLanguageList(const QString& languages) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_]{1,32}(\\+[A-Za-z0-9_]{1,32}){0,15}$"));
    return pattern.match(languages).hasMatch();
}

QString DefaultRecognitionLanguages(const QString& localeName) {
    const QString language = localeName.section(u'_', 0, 0).section(u'.', 0, 0).toLower();
    for (const TModelOfLanguage& m : kModels)
        if (language == QLatin1String(m.language)) return QLatin1String(m.model) + QStringLiteral("+eng");
    return QStringLiteral("eng");
}

QString InterfaceRecognitionLanguages(const QString& interfaceCode) {
    static const TModelOfLanguage kInterface[] = {
        {"DEU", "deu"}, {"JPN", "jpn"}, {"PTG", "por"}, {"ESP", "spa"}, {"ESM", "spa"},
        {"FRA", "fra"}, {"CHT", "chi_tra"}, {"ZHH", "chi_sim"}, {"ITA", "ita"},
    };
    for (const TModelOfLanguage& m : kInterface)
        if (interfaceCode.compare(QLatin1String(m.language), Qt::CaseInsensitive) == 0)
            return QLatin1String(m.model) + QStringLiteral("+eng");
    return QStringLiteral("eng");
}

TRecognitionChoice RecognitionChoiceFromSettings(const QString& mode, const QString& languages,
                                                 const QString& interfaceCode) {
    TRecognitionChoice choice;
    if (!RecognitionModeFromName(mode, choice.Mode)) choice.Mode = kRecognitionAuto;
    choice.Languages =
        IsRecognitionLanguageList(languages) ? languages : InterfaceRecognitionLanguages(interfaceCode);
    return choice;
}
