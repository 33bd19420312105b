/*
 * Builds a program folder of its own inside a temporary directory for window tests. The XDG and
 * log variables point into it, the language files are copied in, the skin is linked, and a
 * Config.ini sends output to a folder under the same root. The constructor then loads the
 * configuration and skin from that folder and installs the engine factory, so NewWindow works only
 * after it. The hooks record each message box and desktop open into Boxes and Opened; Reset clears
 * them and Answer between steps, and the destructor removes both hooks.
 */
#include "UiTestSupport.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

#include "app/MainWindowFactory.h"
#include "convert/EngineBinding.h"
#include "lang/LanguageMgr.h"
#include "shell/Customization.h"
#include "shell/ProductConfig.h"
#include "shell/RunLog.h"
#include "ui/DesktopOpen.h"
#include "ui/Skin.h"

// fontconfig keeps its configuration for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer calls this function to get its suppression patterns, one per line; leaks found
    // inside these libraries are not reported.
    return "leak:libfontconfig.so\nleak:libdbus\nleak:libQt6DBus\n";
}

QString CorpusFile(const char* name) {
    // DOKUMO_CORPUS is a string literal, so the folder and the slash join at compile time; "a.pdf"
    // gives "<corpus>/a.pdf".
    return QStringLiteral(DOKUMO_CORPUS "/") + QString::fromUtf8(name);
}

TUiTestEnvironment::TUiTestEnvironment(bool developerMode) {
    const QString root = m_root.path();
    // Each variable gets a folder named after it, such as root/XDG_RUNTIME_DIR, readable only by
    // the owner, and overwrite 1 replaces any value from the outer environment.
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "DOKUMO_LOG_DIR"}) {
        const QString folder = root + u'/' + QLatin1String(variable);
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setenv(variable, QFile::encodeName(folder).constData(), 1);
    }
    m_appDir = root + QStringLiteral("/app/");
    QDir().mkpath(m_appDir + QStringLiteral("Languages"));
    QFile::copy(QStringLiteral(DOKUMO_SOURCE_DIR "/languages/ENG.dat"), m_appDir + QStringLiteral("Languages/ENG.dat"));
    QFile::copy(QStringLiteral(DOKUMO_TEST_DATA "/data/DEU.dat"), m_appDir + QStringLiteral("Languages/DEU.dat"));
    QFile::link(QStringLiteral(DOKUMO_SOURCE_DIR "/skin"), m_appDir + QStringLiteral("skin"));
    if (developerMode) {
        QFile debug(m_appDir + QStringLiteral("Debug.txt"));
        debug.open(QIODevice::WriteOnly);
    }
    // OutDir must exist before it is written into Config.ini as CustomDir.
    QDir().mkpath(OutDir());
    QDir().mkpath(Scratch());
    QFile ini(m_appDir + QStringLiteral("Config.ini"));
    ini.open(QIODevice::WriteOnly);
    // The scanned-PDF notice is modal: off here, tests that look at it switch it on.
    ini.write(QStringLiteral("[SYSTEM]\nDefLanguage=ENG\n[OUTPUT]\nCustomPath=1\nCustomDir=%1\n[OTHER]\nMutexName=DokumoTest\nShowScanForm=0\n")
                  .arg(OutDir())
                  .toUtf8());
    ini.close();

    // The configuration must be loaded before the skin, because the skin load reads DefSkinDir
    // from it.
    RunLog::OpenLibrary(QStringLiteral(DOKUMO_DIST "/libVH_HeapLog.so"));
    m_config = std::make_unique<TProductConfig>(m_appDir, m_appDir);
    m_config->Load(TLanguageMgr::Instance());
    TSkinEngine::Instance().Load(m_appDir, m_config->DefSkinDir);
    m_customization = std::make_unique<TCustomization>();
    SetEngineFolder(QStringLiteral(DOKUMO_DIST));
    InstallEngineFactory();

    // Without Answer, Ok and OkCancel boxes get mrOk and every other button set gets mrYes.
    SetMessageBoxHook([this](const TMessageBoxCall& call) {
        Boxes << call;
        if (Answer) return Answer(call);
        switch (call.Buttons) {
            case TMessageButtons::Ok: return static_cast<int>(mrOk);
            case TMessageButtons::OkCancel: return static_cast<int>(mrOk);
            default: return static_cast<int>(mrYes);
        }
    });
    SetDesktopOpenHook([this](const QUrl& url) {
        Opened << url;
        return true;
    });
}

TUiTestEnvironment::~TUiTestEnvironment() {
    // Empty functions unhook, so boxes shown after destruction never reach lambdas that capture
    // this.
    SetMessageBoxHook({});
    SetDesktopOpenHook({});
}

QString TUiTestEnvironment::OutDir() const {
    return m_root.path() + QStringLiteral("/out/");
}

QString TUiTestEnvironment::Scratch() const {
    return m_root.path() + QStringLiteral("/scratch/");
}

std::unique_ptr<TfrmMainExEX> TUiTestEnvironment::NewWindow() {
    TMainWindowContext context{m_appDir, m_appDir, m_config.get(), m_customization.get()};
    return CreateMainWindow(context);
}

void TUiTestEnvironment::Reset() {
    Boxes.clear();
    Opened.clear();
    Answer = nullptr;
}

// Checks each recorded box for a plain substring match and stops at the first hit.
bool TUiTestEnvironment::Asked(const QString& part) const {
    for (const TMessageBoxCall& call : Boxes)
        if (call.Text.contains(part)) return true;
    return false;
}
