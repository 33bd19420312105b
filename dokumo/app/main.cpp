// Dokumo: the desktop program. Module start-up (run log, skin engine,
// configuration with language and skin, engine binding), the single-instance
// decision, the main window's message loop, and the shutdown that writes the
// configuration back.
#include <QApplication>
#include <QFileInfo>
#include <QIcon>

#include <cstdio>

#include "app/MainWindowFactory.h"
#include "app/SingleInstance.h"
#include "convert/EngineBinding.h"
#include "jobs/DokumoProj.h"
#include "lang/FormTemplate.h"
#include "lang/LanguageMgr.h"
#include "platform/ProgramFolder.h"
#include "shell/AppInfo.h"
#include "shell/CrashHook.h"
#include "shell/Customization.h"
#include "shell/ExceptionTrace.h"
#include "shell/ProductConfig.h"
#include "shell/RunLog.h"
#include "ui/MessageBox.h"
#include "ui/OptionsDialog.h"
#include "ui/Skin.h"

namespace {

// The developer switches: every built-in window written as XML.
int WriteTemplates(TFormTemplateMode mode, const QString& path, const TMainWindowContext& context) {
    // Each registered factory builds a fresh widget when called. The main-window lambda holds its
    // own copy of the context, so it stays usable after this function returns.
    RegisterBuiltInForm(QStringLiteral("TfrmMainExEX"), [context] {
        std::unique_ptr<QWidget> window = CreateMainWindow(context);
        return window;
    });
    // The options dialog needs a job. The job is created without a parent and then parented to the
    // dialog, so Qt frees it together with the dialog when the unique_ptr is destroyed.
    RegisterBuiltInForm(QStringLiteral("TfrmOptions"), [] {
        auto* job = new TDokumoProj();
        auto dialog = std::make_unique<TfrmOptions>(job, std::function<void()>());
        job->setParent(dialog.get());  // freed with the dialog
        return std::unique_ptr<QWidget>(std::move(dialog));
    });
    // `forms` owns every built widget, so all of them stay alive until WriteFormTemplate has read
    // them. `list` holds non-owning pointers in the same order, and both are freed when the
    // function returns.
    std::vector<std::unique_ptr<QWidget>> forms;
    QList<const QWidget*> list;
    for (const auto& entry : BuiltInForms()) {
        forms.push_back(entry.second());
        list << forms.back().get();
    }
    QString error;
    // On failure the error goes to stderr only, with no message box, and the process exit status
    // becomes 1.
    if (!WriteFormTemplate(path, mode, list, &error)) {
        std::fprintf(stderr, "Dokumo: %s\n", qPrintable(error));
        return 1;
    }
    // On success the same text is printed to stdout and shown in a message box, and the status is
    // 0.
    const QString done = FormTemplateDoneText(path);
    std::printf("%s\n", qPrintable(done));
    ShowMessageBox(nullptr, done, TMessageButtons::Ok, TMessageIcon::Information, 1, QStringLiteral("Information"));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // This runs first, on the raw argv, before the run log, QApplication or any configuration
    // exists.
    RestartWithRecogniserThreadLimit(argv);
    // ---- module start-up ----
    const QString appDir = QString::fromStdString(platform::ExecutableFolder());
    // The writable data folder is derived from the executable folder. The log size is guarded
    // before RunLog::Open, so the check happens before this run writes anything.
    const QString dataDir = QString::fromStdString(platform::WritableDataFolder(appDir.toStdString()));
    RunLog::GuardLogSize(RunLog::LogFilePath(dataDir));

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dokumo"));
    QApplication::setDesktopFileName(QStringLiteral("com.varnhold.Dokumo"));
    // The themed icon is preferred, and the skin file is only a fallback. The string concatenation
    // only forms a valid path if appDir ends with a separator.
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("com.varnhold.Dokumo"),
                                                 QIcon(appDir + QStringLiteral("skin/English/AppIcon.svg"))));
    TSkinEngine& skin = TSkinEngine::Instance();

    ExceptionTrace::SetEnabled(true);
    RunLog::Open(appDir);

    TProductConfig config(appDir, dataDir);
    TLanguageMgr& languages = TLanguageMgr::Instance();
    // The configuration must be loaded before the skin, because the skin folder comes from
    // config.DefSkinDir. The first copy loads the skin again after its language has been selected.
    config.Load(languages);
    skin.Load(appDir, config.DefSkinDir);
    RunLog::WriteStartLines(config.ProductTitle, AppShortVersion());

    // The engine is bound by loading its file; nothing is registered.
    SetEngineFolder(appDir);
    // The engine folder is set before the factory is installed. The crash hook receives the
    // configuration file name along with both folders.
    InstallEngineFactory();
    CrashHook::Install(appDir, dataDir, config.FileName());
    // Developers test the crash notice with DOKUMO_CRASH_TEST=signal|exception.
    CrashHook::CrashIfRequested();

    QStringList arguments = app.arguments();
    // takeFirst removes the program path, so `arguments` holds only user arguments. An empty list
    // leaves `program` empty.
    const QString program = arguments.isEmpty() ? QString() : arguments.takeFirst();

    TCustomization customization;
    TMainWindowContext context{appDir, dataDir, &config, &customization};
    int status = 0;

    TFormTemplateMode mode;
    QString templatePath;
    // The template switch bypasses the single-instance check and the message loop entirely. It
    // still reaches the shutdown below, which writes the configuration.
    if (ParseFormTemplateSwitch(arguments, mode, templatePath)) {
        status = WriteTemplates(mode, templatePath, context);
    } else {
        // ---- main sequence ----
        RunLog::WriteCommandLine(program, arguments.value(0));
        // The instance object lives until the end of this block, so the first copy keeps its lock
        // for the whole message loop.
        TSingleInstance instance(config.MutexName);
        QStringList files;
        // Only arguments that name existing files are kept. They are made absolute so they do not
        // depend on this process's working folder.
        for (const QString& argument : arguments)
            if (QFileInfo(argument).isFile()) files << QFileInfo(argument).absoluteFilePath();
        if (!instance.First()) {
            // Another copy runs: it raises itself when its caption is ours.
            const bool raised = instance.AskToRaise(config.AppTitle, files);
            RunLog::WriteLog(raised ? QStringLiteral("Another copy is running; it was raised.")
                                    : QStringLiteral("Another copy is running; no window of ours was found."));
        } else {
            customization.Load(appDir + QStringLiteral("Customization.xml"));
            customization.SelectLanguage(config.DefLanguage);
            languages.ScanProgramFolder(appDir);
            languages.Select(config.DefLanguage);
            skin.Load(appDir, config.DefSkinDir);
            // The customer-service client would start here; no data leaves the machine.
            QApplication::setApplicationDisplayName(config.AppTitle);
            std::unique_ptr<TfrmMainExEX> window = CreateMainWindow(context);
            TfrmMainExEX* shown = window.get();
            // The handler raises only when the captions match, and adds files only after a
            // successful raise. Returning false tells the asking copy that no window of ours was
            // found.
            instance.Listen([shown](const QString& caption, const QStringList& added) {
                if (!RaiseIfCaptioned(shown, caption)) return false;
                if (!added.isEmpty()) shown->AddFiles(added);
                return true;
            });
            window->show();
            // Files from this copy's own command line are added after the window is shown.
            if (!files.isEmpty()) window->AddFiles(files);
            status = app.exec();
            // The main window is destroyed before the shutdown steps that write the configuration.
            window.reset();
        }
    }

    // ---- module shutdown ----
    RunLog::WriteEndLines(config.ProductTitle);
    // Every path reaches this point, including later copies and template writing, so each of them
    // writes the configuration back.
    config.SaveAtExit();
    ExceptionTrace::SetEnabled(false);
    return status;
}
