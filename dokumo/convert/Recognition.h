// The text recognition choice a run hands to the engine: when it runs and
// with which language models.
#pragma once

#include <QString>
#include <QStringList>

#include "engine/EngineInterfaces.h"

struct TRecognitionChoice {
    int32_t Mode = kRecognitionAuto;  // kRecognitionOff / Auto / On
    QString Languages;                // "eng+deu"; empty: DefaultRecognitionLanguages
};

// "auto", "on", "off" (any letter case); false for other names.
bool RecognitionModeFromName(const QString& name, int32_t& mode);
QString RecognitionModeName(int32_t mode);

// Model names ("eng", "chi_sim") joined by '+', each of letters, digits and
// '_': what the engine accepts as a language list.
bool IsRecognitionLanguageList(const QString& languages);

// The models for an interface language given as a locale name ("de_DE",
// "zh_CN", "German" is not one): its model, then English.
QString DefaultRecognitionLanguages(const QString& localeName);

// The models for the window's interface language code ("DEU", "ZHH"): its
// model, then English.
QString InterfaceRecognitionLanguages(const QString& interfaceCode);

// The language models installed where the engine looks for them
// (TESSDATA_PREFIX, else the system's folder), sorted; models that are no
// language (orientation, equations) are left out.
QStringList InstalledRecognitionLanguages();

// A model as a person picks it: the language's own name and the model
// ("Deutsch (deu)"); the bare model name for one not known here.
QString RecognitionLanguageTitle(const QString& model);

// The choice kept in the settings file: Mode ("auto", "on", "off") and
// Languages (empty or not a language list: the interface language's).
TRecognitionChoice RecognitionChoiceFromSettings(const QString& mode, const QString& languages,
                                                 const QString& interfaceCode);
