#include "ui/DesktopOpen.h"

#include <QDesktopServices>
#include <QFileInfo>

#include "shell/ProductConfig.h"

namespace {

TDesktopOpenHook& Hook() {
    static TDesktopOpenHook hook;
    return hook;
}

bool Open(const QUrl& url) {
    if (Hook()) return Hook()(url);
    return QDesktopServices::openUrl(url);
}

}  // namespace

void SetDesktopOpenHook(TDesktopOpenHook hook) {
    Hook() = std::move(hook);
}

bool OpenWithDesktop(const QString& path) {
    if (path.isEmpty() || !QFileInfo::exists(path)) return false;
    return Open(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool OpenFolderWithDesktop(const QString& folder) {
    QString target = folder;
    if (target.isEmpty() || !QFileInfo(target).isDir()) target = TProductConfig::MyDocumentsFolder();
    if (target.isEmpty()) return false;
    return Open(QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()));
}
