// The error notice program: started by Dokumo's crash hook, it tells the
// user that the program stopped and where the error log lies.
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QSaveFile>
#include <QUrl>

#include "ErrorProgram.h"
#include "FrmError.h"
#include "UtilitiesLibrary.h"
#include "lang/LanguageMgr.h"
#include "platform/InstanceLock.h"
#include "platform/ProgramFolder.h"

namespace {

#ifdef DOKUMO_ERROR_TEST_HOOKS
// Test builds only: report what the start-up found instead of showing the
// window, so that a test can see the notice was started.
bool WriteStartMarker(const TErrorStartup& startup, const TLanguageMgr& languages) {
    const QString path = qEnvironmentVariable("DOKUMO_ERROR_MARKER");
    if (path.isEmpty()) return false;
    const TLanguageItem* item = languages.Current();
    const QByteArray text = "config=" + QFile::encodeName(startup.ConfigFile) + "\nlanguage=" +
                            (startup.LanguageSelected && item ? item->Id().toUtf8() : QByteArray()) +
                            "\nlog=" + QFile::encodeName(startup.LogFolder) + "\n";
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text);
        file.commit();
    }
    return true;
}
#endif

}  // namespace

int main(int argc, char* argv[]) {
    // One notice at a time: a second one ends at once.
    const platform::TInstanceLock lock("VHErrorMutex");
    if (!lock.Acquired()) return 0;

    QApplication app(argc, argv);
    const QString programFolder = QString::fromStdString(platform::ExecutableFolder());
    const QStringList arguments = QCoreApplication::arguments();
    const QString argument = arguments.size() > 1 ? arguments.at(1) : QString();

    TUtilitiesLibrary utilities(programFolder);
    TLanguageMgr& languages = TLanguageMgr::Instance();
    const TErrorStartup startup = PrepareErrorProgram(programFolder, argument, languages, utilities);
#ifdef DOKUMO_ERROR_TEST_HOOKS
    if (WriteStartMarker(startup, languages)) return 0;
#endif
    app.setStyleSheet(ErrorStyleSheet(startup.SkinFolder));

    TErrorWindowContext context;
    context.ProgramFolder = startup.ProgramFolder;
    context.LogFolder = startup.LogFolder;
    context.SupportPage = startup.Agent.SupportPage;
    context.OpenUrl = [&utilities](const QString& url) { utilities.OpenUrl(url); };
    context.OpenFolder = [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    TfrmError window(context, startup.LanguageSelected ? languages.Current() : nullptr);
    window.show();
    return app.exec();
}
