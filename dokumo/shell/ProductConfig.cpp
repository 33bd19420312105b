/*
 * Loads and stores the product settings held in Config.ini through one TIniFile, whose path is
 * fixed at construction and which may first be seeded from the program folder. Load runs the read
 * steps in a set order. The [SYSTEM] section comes first so the language can be selected, then
 * ProductID and the titles. The remaining sections come last, because they need ProductTitle to
 * form the default output folder. Each read step reloads the file, so it sees the file as it is on
 * disk at that moment; Save and SaveSystemSection push members back in one WriteEntries call each,
 * while SetLanguage writes the skin folder at once.
 */
#include "shell/ProductConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "jobs/DokumoError.h"
#include "lang/LanguageMgr.h"
#include "shell/AppInfo.h"

namespace {

// Section names passed to every read and write; TIniFile matches them without letter case.
const QString kSystem = QStringLiteral("SYSTEM");
const QString kOther = QStringLiteral("OTHER");
const QString kOcr = QStringLiteral("OCR");
const QString kFormat = QStringLiteral("Format");
const QString kOutput = QStringLiteral("OUTPUT");
const QString kConfigName = QStringLiteral("Config.ini");

// Returns the data folder's Config.ini path, first copying the shipped one there when all three
// hold: the two are different files, the data copy is missing and the shipped copy exists. When
// the program folder is itself the data folder, both QFileInfos name the same file and nothing is
// copied. If the copy fails, the path is still returned; the file then reads as empty and every
// key gives its default.
QString ConfigPath(const QString& appDir, const QString& dataDir) {
    const QString path = WithTrailingSeparator(dataDir) + kConfigName;
    const QString shipped = WithTrailingSeparator(appDir) + kConfigName;
    if (QFileInfo(path) != QFileInfo(shipped) && !QFileInfo::exists(path) && QFileInfo::exists(shipped)) {
        // First start of a system-wide install: the shipped file is the template.
        QDir().mkpath(dataDir);
        // The data folder is created beforehand because the copy cannot create it; the copy is
        // then given owner write rights explicitly so later writes to it can succeed.
        if (QFile::copy(shipped, path))
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    return path;
}

// A blank or whitespace-only path counts as absent, as does a path naming a file rather than a
// folder.
bool FolderExists(const QString& path) {
    return !path.trimmed().isEmpty() && QFileInfo(path).isDir();
}

}  // namespace

// Members get usable values before Load: InitDir points at the program's Sample folder and
// SkinPath at "skin/English/", since DefSkinDir's member default is set before this body runs.
TProductConfig::TProductConfig(const QString& appDir, const QString& dataDir)
    : m_appDir(WithTrailingSeparator(appDir)),
      m_dataDir(WithTrailingSeparator(dataDir)),
      m_ini(ConfigPath(appDir, dataDir)) {
    InitDir = m_appDir + QStringLiteral("Sample/");
    SkinPath = QStringLiteral("skin/") + DefSkinDir + u'/';
}

// Order matters: Select needs DefLanguage from [SYSTEM], ComputeTitles needs the selected
// language's AppName text, and LoadRest needs ProductTitle because DefaultOutputFolder is built
// from it.
void TProductConfig::Load(TLanguageMgr& languages) {
    LoadSystemSection();
    languages.ScanProgramFolder(m_appDir);
    languages.Select(DefLanguage);
    LoadProductId();
    ComputeTitles(languages);
    LoadRest();
    // Created with its parents; a failure shows up when the driver makes
    // the target folders itself.
    QDir().mkpath(DefaultOutputFolder());
}

// Reloads so values written since the last read are seen; SkinPath is rebuilt from the DefSkinDir
// just read.
void TProductConfig::LoadSystemSection() {
    m_ini.Reload();
    DefLanguage = m_ini.ReadString(kSystem, QStringLiteral("DefLanguage"), QStringLiteral("ENG"));
    DefSkinDir = m_ini.ReadString(kSystem, QStringLiteral("DefSkinDir"), QStringLiteral("English"));
    UEEnable = m_ini.ReadString(kSystem, QStringLiteral("UEEnable"), QStringLiteral("0"));
    UEOnceCollect = m_ini.ReadString(kSystem, QStringLiteral("UEOnceCollect"), QStringLiteral("0"));
    FirstStart = m_ini.ReadString(kSystem, QStringLiteral("FirstStart"), QStringLiteral("0"));
    SkinPath = QStringLiteral("skin/") + DefSkinDir + u'/';
}

void TProductConfig::LoadProductId() {
    m_ini.Reload();
    // ProductID is read as an integer key, so "$" or "0x" hexadecimal also parses; anything
    // unparsable gives 417, the member's default.
    ProductID = m_ini.ReadInteger(kSystem, QStringLiteral("ProductID"), 417);
}

void TProductConfig::ComputeTitles(const TLanguageMgr& languages) {
    // Example: with an "AppName" text of "Converter", ProductTitle is kCompanyName, a space, then
    // "Converter"; AppTitle appends a space and AppShortVersion().
    ProductTitle = QString::fromLatin1(kCompanyName) + u' ' + languages.Lookup(QStringLiteral("AppName"));
    AppTitle = ProductTitle + u' ' + AppShortVersion();
}

TFileFormat TProductConfig::ReadFormat(const QString& key, TFileFormat fallback) const {
    // The read's default is the fallback's name, so a missing key yields the fallback format once
    // FileFormatFromName parses that name.
    const QString name = m_ini.ReadString(kFormat, key, FileFormatName(fallback));
    TFileFormat format = ffPdf;
    return FileFormatFromName(name, format) ? format : ffPdf;
}

void TProductConfig::LoadRest() {
    // LoadSystemSection runs again and reloads the file, so calling LoadRest on its own still
    // refreshes [SYSTEM] and SkinPath.
    LoadSystemSection();
    CustomPath = m_ini.ReadBool(kOutput, QStringLiteral("CustomPath"), true);
    CustomDir = m_ini.ReadString(kOutput, QStringLiteral("CustomDir"), QString());
    // A stored output folder that no longer exists is replaced with the default one; the trailing
    // separator is added after the choice so both sources end alike.
    if (!FolderExists(CustomDir)) CustomDir = DefaultOutputFolder();
    CustomDir = WithTrailingSeparator(CustomDir);
    // The start folder defaults to the program's Sample folder. When that or the stored folder is
    // missing, the user's Documents folder is used, which is empty when Documents itself does not
    // exist.
    InitDir = m_ini.ReadString(kOther, QStringLiteral("InitDir"), m_appDir + QStringLiteral("Sample/"));
    if (!FolderExists(InitDir)) InitDir = MyDocumentsFolder();
    InitDir = WithTrailingSeparator(InitDir);
    MutexName = m_ini.ReadString(kOther, QStringLiteral("MutexName"), QStringLiteral("VH_Dokword"));
    InFormat = ReadFormat(QStringLiteral("InFormat"), ffPdf);
    OutFormat = ReadFormat(QStringLiteral("OutFormat"), ffWord);
    // Only the exact lower-case text "flow" selects flow; any other value, "Flow" included,
    // becomes "exact".
    DocxLayout = m_ini.ReadString(kFormat, QStringLiteral("DocxLayout"), QStringLiteral("exact")) == QStringLiteral("flow")
                     ? QStringLiteral("flow")
                     : QStringLiteral("exact");
    ShowScanForm = m_ini.ReadBool(kOther, QStringLiteral("ShowScanForm"), true);
    OcrMode = m_ini.ReadString(kOcr, QStringLiteral("Mode"), QStringLiteral("auto"));
    OcrLanguages = m_ini.ReadString(kOcr, QStringLiteral("Languages"), QString());
}

// All keys go in one WriteEntries call, so a failure raises before any key is changed. Booleans
// are written as "1"/"0", which ReadBool reads back as integers. ProductID, UEEnable, MutexName
// and InFormat are read by Load but not written here, so their lines in the file stay as they are.
void TProductConfig::Save() {
    const auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    m_ini.WriteEntries({
        {kOutput, QStringLiteral("CustomPath"), flag(CustomPath)},
        {kOutput, QStringLiteral("CustomDir"), WithTrailingSeparator(CustomDir)},
        {kOther, QStringLiteral("InitDir"), InitDir},
        {kFormat, QStringLiteral("OutFormat"), FileFormatName(OutFormat)},
        {kFormat, QStringLiteral("DocxLayout"), DocxLayout},
        {kOther, QStringLiteral("ShowScanForm"), flag(ShowScanForm)},
        {kOcr, QStringLiteral("Mode"), OcrMode},
        {kOcr, QStringLiteral("Languages"), OcrLanguages},
        {kSystem, QStringLiteral("DefLanguage"), DefLanguage},
        {kSystem, QStringLiteral("DefSkinDir"), DefSkinDir},
        {kSystem, QStringLiteral("UEOnceCollect"), UEOnceCollect},
        {kSystem, QStringLiteral("FirstStart"), FirstStart},
    });
}

void TProductConfig::SaveSystemSection() {
    m_ini.WriteEntries({
        {kSystem, QStringLiteral("DefLanguage"), DefLanguage},
        {kSystem, QStringLiteral("DefSkinDir"), DefSkinDir},
        {kSystem, QStringLiteral("UEOnceCollect"), UEOnceCollect},
        {kSystem, QStringLiteral("FirstStart"), FirstStart},
    });
}

// Every exception, EDokumoError or other, is caught, because one escaping a noexcept function
// would end the program.
bool TProductConfig::SaveAtExit() noexcept {
    try {
        Save();
        return true;
    } catch (...) {
        return false;
    }
}

// The code is upper-cased first, so "esm" matches "ESM" and gives "Spanish"; a non-empty code not
// listed gives "Default".
QString TProductConfig::SkinFolderOf(const QString& code) {
    const QString c = code.toUpper();
    if (c.isEmpty()) return QString();
    if (c == QLatin1String("ENG")) return QStringLiteral("English");
    if (c == QLatin1String("JPN")) return QStringLiteral("Japanese");
    if (c == QLatin1String("DEU")) return QStringLiteral("German");
    if (c == QLatin1String("PTG")) return QStringLiteral("Portuguese");
    if (c == QLatin1String("ESP") || c == QLatin1String("ESM")) return QStringLiteral("Spanish");
    if (c == QLatin1String("FRA")) return QStringLiteral("French");
    if (c == QLatin1String("CHT") || c == QLatin1String("ZHH")) return QStringLiteral("Chinese(T)");
    if (c == QLatin1String("CHS")) return QStringLiteral("DefaultTraditional");
    if (c == QLatin1String("ITA")) return QStringLiteral("Italian");
    return QStringLiteral("Default");
}

void TProductConfig::SetLanguage(const QString& code, TLanguageMgr& languages) {
    // The comparison is exact, so a code differing from DefLanguage only in letter case still goes
    // through the switch.
    if (code == DefLanguage) return;
    DefLanguage = code;
    languages.ScanProgramFolder(m_appDir);
    languages.Select(DefLanguage);
    ComputeTitles(languages);
    const QString folder = SkinFolderOf(DefLanguage);
    // An empty code yields an empty folder, which keeps the current DefSkinDir.
    if (!folder.isEmpty()) DefSkinDir = folder;
    SkinPath = QStringLiteral("skin/") + DefSkinDir + u'/';
    // Only DefSkinDir is written here; DefLanguage reaches the file through Save or
    // SaveSystemSection. WriteString raises EDokumoError when the file cannot be written.
    m_ini.WriteString(kSystem, QStringLiteral("DefSkinDir"), DefSkinDir);
}

QString TProductConfig::MyDocumentsFolder() {
    // writableLocation can give an empty string or a folder that does not exist yet; both produce
    // an empty result.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return FolderExists(documents) ? WithTrailingSeparator(documents) : QString();
}

QString TProductConfig::DefaultOutputFolder() const {
    const QString documents = MyDocumentsFolder();
    // The Documents path already ends with a separator, so "<Documents>/" plus the title forms the
    // folder, with no trailing separator.
    if (!documents.isEmpty()) return documents + ProductTitle;
    // Without Documents, the fallback folder inside the data folder is created here, even from
    // this const call.
    const QString output = m_dataDir + QStringLiteral("Output");
    QDir().mkpath(output);
    return output;
}
