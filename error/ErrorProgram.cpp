/*
 * Prepares what the error notice needs before its window opens, and locates its skin files.
 * PrepareErrorProgram works in order: it fixes the program folder with a trailing slash, resolves
 * and reads the configuration, reads Agent.ini through the library, scans and selects the
 * language, and then derives the skin and log folders. Each step reads fields filled by the steps
 * before it. ErrorStyleSheet reads from the folder that ErrorSkinFolder returns.
 */
#include "ErrorProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "UtilitiesLibrary.h"
#include "lang/LanguageMgr.h"
#include "platform/ProgramFolder.h"

namespace {

QString WithSlash(const QString& folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QString ReadText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

TErrorStartup PrepareErrorProgram(const QString& programFolder, const QString& argument, TLanguageMgr& languages,
                                  const TUtilitiesLibrary& library) {
    TErrorStartup startup;
    // Normalised first, because every later path is built by plain concatenation onto it.
    startup.ProgramFolder = WithSlash(programFolder);
    startup.ConfigFile = ErrorConfigFile(argument, startup.ProgramFolder);
    startup.Config = TErrorConfig::Read(startup.ConfigFile);
    startup.Agent = TAgentSettings::Read(startup.ProgramFolder + QStringLiteral("Agent.ini"), library);
    languages.ScanProgramFolder(startup.ProgramFolder);
    // Selection must follow the scan so the configured language can be found. Its result is only
    // recorded, and start-up goes on either way.
    startup.LanguageSelected = languages.Select(startup.Config.DefLanguage);
    startup.SkinFolder = ErrorSkinFolder(startup.ProgramFolder, startup.Config.SkinPath, startup.Config.DefSkin);
    // Where the program keeps its logs: the program folder while it is
    // writable, else the user's data folder.
    const std::string dataFolder = platform::WritableDataFolder(QFile::encodeName(startup.ProgramFolder).toStdString());
    startup.LogFolder = QFile::decodeName(QByteArray::fromStdString(dataFolder)) + QStringLiteral("Log/");
    return startup;
}

QString ErrorSkinFolder(const QString& programFolder, const QString& skinPath, const QString& skinName) {
    // An absolute skinPath is used as it stands. A relative one is joined to the program folder.
    QString base = QDir::isAbsolutePath(skinPath) ? skinPath : WithSlash(programFolder) + skinPath;
    // The case-blind search runs only when the exact relative name is not an existing folder. With
    // no match, base keeps the exact-case path.
    if (!QDir::isAbsolutePath(skinPath) && !QFileInfo(base).isDir()) {
        // Skin folders were named without regard to letter case.
        const QStringList entries = QDir(programFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& entry : entries) {
            if (entry.compare(skinPath, Qt::CaseInsensitive) == 0) {
                base = WithSlash(programFolder) + entry;
                break;
            }
        }
    }
    // For example, folder "/opt/app", skinPath "Skin", installed folder "skin" and skinName
    // "English" give "/opt/app/skin/English/".
    return WithSlash(WithSlash(base) + skinName);
}

// The built-in sheet lives in this static library's resources, which the
// linker keeps only when asked for by name.
static void RegisterErrorResources() {
    Q_INIT_RESOURCE(Error);
}

QString ErrorStyleSheet(const QString& skinFolder) {
    RegisterErrorResources();
    const QString skinSheet = skinFolder + QStringLiteral("Error.qss");
    // A skin sheet replaces the built-in sheet rather than adding to it. A skin file that exists
    // but cannot be opened gives an empty sheet.
    if (QFileInfo(skinSheet).isFile()) return ReadText(skinSheet);
    return ReadText(QStringLiteral(":/error/Error.qss"));
}
