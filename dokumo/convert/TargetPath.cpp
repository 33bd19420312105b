/*
 * Chooses output paths so that a job's files share no target with each other or with anything on
 * disk. Stem moves the source into the chosen folder and strips its extension, Candidate adds an
 * optional "(n)" and the format's tail, and AssignTargetPath raises n until the name is neither on
 * disk nor reserved. AssignTargets applies this in two passes, reserving the kept targets first.
 */
#include "convert/TargetPath.h"

#include <QDir>
#include <QFileInfo>

#include "jobs/PDFProj.h"

namespace {

const QString kHtmlExt = QStringLiteral(".html");
const QString kImageExt = QStringLiteral(".img");
const QString kIndexPage = QStringLiteral("/index.html");

// The source path, or the folder + the source's file name.
QString BasePath(const QString& source, const QString& folder, bool customFolder) {
    if (!customFolder || folder.trimmed().isEmpty()) return source;
    QString base = folder;
    if (!base.endsWith(u'/') && !base.endsWith(u'\\')) base += u'/';
    return base + QFileInfo(source).fileName();
}

// `path` without the extension of its file name.
QString WithoutExtension(const QString& path) {
    const int slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const int dot = path.lastIndexOf(u'.');
    // The dot must lie after the first character of the name: "/a/b.pdf" gives "/a/b", while
    // "/a/.cfg" and "/a.d/b" stay whole.
    return dot > slash + 1 ? path.left(dot) : path;
}

QString Suffix(int n) {
    return n == 0 ? QString() : QStringLiteral("(%1)").arg(n);
}

QString Candidate(const QString& stem, const QString& ext, int n) {
    // For stem "/a/b" and n = 2: ".html" gives "/a/b(2)/index.html", ".img" gives the folder
    // "/a/b(2)", and ".docx" gives "/a/b(2).docx".
    if (ext.compare(kHtmlExt, Qt::CaseInsensitive) == 0) return stem + Suffix(n) + kIndexPage;
    if (ext.compare(kImageExt, Qt::CaseInsensitive) == 0) return stem + Suffix(n);
    return stem + Suffix(n) + ext;
}

QString Stem(const QString& source, const QString& folder, const QString& ext, bool customFolder) {
    QString stem = WithoutExtension(BasePath(source, folder, customFolder));
    if (ext.compare(kHtmlExt, Qt::CaseInsensitive) == 0) stem = stem.trimmed();
    return stem;
}

}  // namespace

bool TargetExists(const QString& outFile, const QString& ext) {
    if (outFile.isEmpty()) return false;
    if (ext.compare(kHtmlExt, Qt::CaseInsensitive) == 0 && outFile.endsWith(kIndexPage))
        return QFileInfo(outFile.left(outFile.size() - kIndexPage.size())).exists();
    return QFileInfo(outFile).exists();
}

bool ResultExists(const QString& outFile, const QString& ext) {
    if (outFile.isEmpty()) return false;
    const QFileInfo target(outFile);
    if (ext.compare(kImageExt, Qt::CaseInsensitive) == 0)
        return target.isDir() && !QDir(outFile).entryList({target.fileName() + QStringLiteral("_*")}, QDir::Files).isEmpty();
    return target.isFile();
}

QString PlainTargetPath(const QString& source, const QString& folder, const QString& ext, bool customFolder) {
    return Candidate(Stem(source, folder, ext, customFolder), ext, 0);
}

QString AssignTargetPath(const QString& source, const QString& folder, const QString& ext, bool customFolder,
                         const QSet<QString>& reserved) {
    const QString stem = Stem(source, folder, ext, customFolder);
    for (int n = 0;; ++n) {
        const QString candidate = Candidate(stem, ext, n);
        if (!TargetExists(candidate, ext) && !reserved.contains(candidate)) return candidate;
    }
}

void AssignTargets(TPDFProj& job, const QString& folder, bool customFolder, bool redoAll) {
    const QString ext = job.Setting()->OutFormat()->ExtName();
    TFileList* files = job.Files();
    QSet<QString> reserved;
    std::vector<bool> keep(static_cast<size_t>(files->Count()), false);
    // The first pass reserves every kept target before any new one is chosen, so a new name never
    // takes a kept file's target, whatever its position in the list.
    for (int i = 0; i < files->Count(); ++i) {
        TFileInfo* file = files->Item(i);
        keep[static_cast<size_t>(i)] = !redoAll && file->FileStatus() != fsNew && TargetExists(file->OutFile(), ext);
        if (keep[static_cast<size_t>(i)]) reserved.insert(file->OutFile());
    }
    for (int i = 0; i < files->Count(); ++i) {
        if (keep[static_cast<size_t>(i)]) continue;
        TFileInfo* file = files->Item(i);
        // Only fsFinish is reset; other statuses of a re-targeted file stay as they were.
        if (file->FileStatus() == fsFinish) file->SetFileStatus(fsNew);
        const QString target = AssignTargetPath(file->Source(), folder, ext, customFolder, reserved);
        // Reserving the name at once keeps two sources with the same stem apart: the second gets
        // "b(1).docx" once "b.docx" is taken.
        reserved.insert(target);
        file->SetOutFile(target);
    }
}
