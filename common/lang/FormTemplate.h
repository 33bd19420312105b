// The developer switches "MakeLangRes" and "MakeFormRes": the program's
// windows written as XML, as a template for a new language file or in full.
//
// UI thread only.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

enum class TFormTemplateMode {
    Language,  // "MakeLangRes": components by name, their texts only
    Full,      // "MakeFormRes": components by class, every simple property
};

// The developer switch among `arguments` (a "-" or "/", the switch name
// without letter case, optionally ":" and a path). False when there is none;
// otherwise the mode and the file ("MakeNewLang.dat" / "MakeForms.xml" in
// the current folder when no path is given).
bool ParseFormTemplateSwitch(const QStringList& arguments, TFormTemplateMode& mode, QString& path);

// The windows built into a program, each made by a factory (not shown).
using TFormFactory = std::function<std::unique_ptr<QWidget>()>;
void RegisterBuiltInForm(const QString& className, TFormFactory factory);
const QList<QPair<QString, TFormFactory>>& BuiltInForms();

// One window as an XML element (text), components nested.
QString FormToXml(const QWidget* form, TFormTemplateMode mode);

// Writes a document with root `LanguageResource` and every window of
// `forms` under `Forms` to `path` (completely or not at all). False with
// `error` when it cannot be written.
bool WriteFormTemplate(const QString& path, TFormTemplateMode mode, const QList<const QWidget*>& forms,
                       QString* error);

// The text of the box shown after a successful write.
QString FormTemplateDoneText(const QString& path);
