/*
 * Maps text-recognition settings between their stored text and the values handed to the engine.
 * Mode names convert through kModeNames indexed by the mode value. Language lists are checked
 * against one pattern and, when missing or malformed, replaced by a default built from the locale
 * or the interface code: the matched model followed by "eng", or "eng" alone.
 * InstalledRecognitionLanguages lists the model files in the engine's folder, and
 * RecognitionLanguageTitle labels them for display.
 */
#include "convert/Recognition.h"

#include <QDir>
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
// RecognitionModeFromName and RecognitionModeName index this array by the mode value itself.
const char* const kModeNames[] = {"off", "auto", "on"};

// The engine's folder of language models when TESSDATA_PREFIX is not set.
const char* const kSystemModelFolder = "/usr/share/tesseract-ocr/5/tessdata";

struct TModelTitle {
    const char* model;
    const char* title;  // UTF-8, the language's own name
};
const TModelTitle kModelTitles[] = {
    {"eng", "English"},   {"deu", "Deutsch"},       {"fra", "Français"},     {"spa", "Español"},
    {"ita", "Italiano"},  {"por", "Português"},     {"nld", "Nederlands"},   {"rus", "Русский"},
    {"ara", "العربية"},   {"jpn", "日本語"},        {"chi_sim", "简体中文"}, {"chi_tra", "繁體中文"},
    {"kor", "한국어"},    {"pol", "Polski"},        {"heb", "עברית"},        {"tur", "Türkçe"},
};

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
    // Each model has 1 to 32 characters, and there are at most 16 models: the first plus up to 15
    // "+"-prefixed ones. An empty text fails.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_]{1,32}(\\+[A-Za-z0-9_]{1,32}){0,15}$"));
    return pattern.match(languages).hasMatch();
}

QString DefaultRecognitionLanguages(const QString& localeName) {
    // Keeps what precedes '_' and '.': "de_DE.UTF-8" gives "de" and so "deu+eng"; "C" gives "c",
    // which matches nothing and yields "eng".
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

QStringList InstalledRecognitionLanguages() {
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    const QDir folder(prefix.isEmpty() ? QString::fromLatin1(kSystemModelFolder) : prefix);
    QStringList models;
    for (const QString& file : folder.entryList({QStringLiteral("*.traineddata")}, QDir::Files | QDir::Readable)) {
        // Removes the 12 characters of ".traineddata", so "deu.traineddata" gives "deu".
        const QString model = file.chopped(int(qstrlen(".traineddata")));
        // Orientation detection and equations are no languages to pick.
        if (model == QLatin1String("osd") || model == QLatin1String("equ")) continue;
        // A file name outside the list pattern cannot be handed to the engine and is skipped.
        if (IsRecognitionLanguageList(model)) models << model;
    }
    models.sort();
    return models;
}

QString RecognitionLanguageTitle(const QString& model) {
    for (const TModelTitle& t : kModelTitles)
        if (model == QLatin1String(t.model)) return QString::fromUtf8(t.title) + QStringLiteral(" (") + model + u')';
    return model;
}

TRecognitionChoice RecognitionChoiceFromSettings(const QString& mode, const QString& languages,
                                                 const QString& interfaceCode) {
    TRecognitionChoice choice;
    // Unknown or empty mode text falls back to auto.
    if (!RecognitionModeFromName(mode, choice.Mode)) choice.Mode = kRecognitionAuto;
    choice.Languages =
        IsRecognitionLanguageList(languages) ? languages : InterfaceRecognitionLanguages(interfaceCode);
    return choice;
}
