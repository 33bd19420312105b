// Shared set-up of the window tests: a program folder of the test's own
// (languages, skin, configuration), the built engine, and hooks that answer
// every message box and catch every desktop open.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <memory>

#include "ui/MessageBox.h"

class TProductConfig;
class TCustomization;
class TfrmMainExEX;
struct TMainWindowContext;

QString CorpusFile(const char* name);

class TUiTestEnvironment {
public:
    // Builds the program folder; `developerMode` adds "Debug.txt".
    explicit TUiTestEnvironment(bool developerMode);
    ~TUiTestEnvironment();

    const QString& AppDir() const { return m_appDir; }
    QString OutDir() const;      // the custom output folder (created)
    QString Scratch() const;     // a folder for files the test makes
    TProductConfig& Config() { return *m_config; }

    std::unique_ptr<TfrmMainExEX> NewWindow();

    // Every box asked since the last Reset; answers come from `Answer`
    // (default: Yes to questions, Cancel never).
    QList<TMessageBoxCall> Boxes;
    std::function<int(const TMessageBoxCall&)> Answer;
    QList<QUrl> Opened;
    void Reset();
    // Whether a box's text contains `part`.
    bool Asked(const QString& part) const;

private:
    QTemporaryDir m_root;
    QString m_appDir;
    std::unique_ptr<TProductConfig> m_config;
    std::unique_ptr<TCustomization> m_customization;
};
