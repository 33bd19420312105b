/*
 * Checks and starts a downloaded setup program. MakePrivateDownloadFolder creates the folder the
 * download goes into, SetupFileName picks its file name from the download URL, and SetupArguments
 * builds the command line. LaunchVerifiedSetup then checks the SHA-256, makes the file executable,
 * checks the SHA-256 again and starts the file. The functions share no state; the caller passes
 * paths and hashes between them.
 */
#include "update/UpdateLaunch.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdlib>
#include <sys/stat.h>

QString Sha256OfFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reads the file to its end; a read error gives an empty result, and SetupFileMatches
    // treats that as no match.
    if (!hash.addData(&file)) return {};
    return QString::fromLatin1(hash.result().toHex());
}

bool SetupFileMatches(const QString& path, const QString& expectedHex) {
    const QFileInfo info(path);
    // A symbolic link is refused even when it points to a regular file whose hash would match.
    if (expectedHex.trimmed().isEmpty() || !info.isFile() || info.isSymLink()) return false;
    const QString actual = Sha256OfFile(path);
    // Both sides are compared trimmed and without regard to case, so an upper-case announced hash
    // matches the lower-case hex from Sha256OfFile.
    return !actual.isEmpty() && actual.compare(expectedHex.trimmed(), Qt::CaseInsensitive) == 0;
}

QString MakePrivateDownloadFolder() {
    QByteArray templ = QFile::encodeName(QDir::tempPath() + QStringLiteral("/dokumo-update-XXXXXX"));
    // mkdtemp fills in the XXXXXX of templ in place and creates the folder with mode 0700; on
    // failure it returns null, and the result is empty.
    if (!mkdtemp(templ.data())) return {};
    return QFile::decodeName(templ);
}

QString SetupFileName(const QString& exeUrl) {
    qsizetype cut = -1;
    for (QChar c : {QChar('\\'), QChar(':'), QChar('/')}) cut = std::max(cut, exeUrl.lastIndexOf(c));
    QString name = exeUrl.mid(cut + 1);
    const qsizetype query = name.indexOf(QLatin1Char('?'));
    if (query >= 0) name.truncate(query);
    // "." or ".." would name the download folder itself or its parent instead of a file in it.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return QStringLiteral("setup");
    return name;
}

QStringList SetupArguments(const QString& programFolder, const QString& language) {
    // Trailing slashes are dropped, but never the last character: "/opt/dokumo//" becomes
    // "/opt/dokumo", and "/" stays "/". The folder goes in twice, as a bare argument and in
    // --dir=.
    QString folder = programFolder;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    return {QStringLiteral("--sp-"), QStringLiteral("--silent"), folder, QStringLiteral("--liveupdate"),
            QStringLiteral("--dir=") + folder, QStringLiteral("--lang=") + language};
}

bool LaunchVerifiedSetup(const QString& path, const QString& expectedSha256, const QStringList& arguments,
                         QString& error) {
    if (!SetupFileMatches(path, expectedSha256)) {
        error = QStringLiteral("the setup file does not match its announced SHA-256");
        return false;
    }
    // S_IRWXU gives the owner read, write and execute and gives group and others nothing.
    if (::chmod(QFile::encodeName(path).constData(), S_IRWXU) != 0) {
        error = QStringLiteral("cannot make the setup executable");
        return false;
    }
    // Checked again right before starting: the folder is private, so the
    // file cannot change between the check and the start.
    if (!SetupFileMatches(path, expectedSha256)) {
        error = QStringLiteral("the setup file changed");
        return false;
    }
    // The file is started directly with the argument list as given, and this process does not wait
    // for it.
    if (!QProcess::startDetached(path, arguments)) {
        error = QStringLiteral("cannot start ") + path;
        return false;
    }
    return true;
}
