// The start-up of the error notice, up to the window: configuration file,
// agent settings, language and skin.
//
// UI thread only.
#pragma once

#include <QString>

#include "AgentSettings.h"
#include "ErrorConfig.h"

class TLanguageMgr;
class TUtilitiesLibrary;

struct TErrorStartup {
    QString ProgramFolder;  // with a trailing "/"
    QString ConfigFile;
    TErrorConfig Config;
    TAgentSettings Agent;
    bool LanguageSelected = false;
    QString SkinFolder;  // with a trailing "/"
    QString LogFolder;   // with a trailing "/"
};

// Runs steps 2 to 4 of the start-up: the configuration file for the first
// argument, the agent settings through `library`, the language scan of
// "<programFolder>Languages/*.dat" and the selection of `DefLanguage`.
TErrorStartup PrepareErrorProgram(const QString& programFolder, const QString& argument, TLanguageMgr& languages,
                                  const TUtilitiesLibrary& library);

// "<programFolder><SkinPath>/<DefSkin>/"; a relative `skinPath` is found in
// the program folder without letter case, as the installed folder "skin".
QString ErrorSkinFolder(const QString& programFolder, const QString& skinPath, const QString& skinName);

// The style sheet of the notice: "Error.qss" of the skin folder when the
// skin has one, else the notice's own.
QString ErrorStyleSheet(const QString& skinFolder);
