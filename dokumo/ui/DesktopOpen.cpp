/*
 * Sends open requests either to a replaceable hook or to the desktop. Files and folders go to
 * QDesktopServices as absolute local-file URLs, and customization pages go to VHOpenURLW. The hook
 * lives in a function-local static, so it exists before its first use, and setting an empty
 * function brings back the normal path.
 */
#include "ui/DesktopOpen.h"

#include <QDesktopServices>
#include <QFileInfo>

#include "platform/VHUtilities.h"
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
    // A blank or missing path fails here without ever reaching the hook.
    if (path.isEmpty() || !QFileInfo::exists(path)) return false;
    return Open(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool OpenFolderWithDesktop(const QString& folder) {
    QString target = folder;
    // A blank or non-folder value falls back to the Documents folder, and only an empty fallback
    // fails.
    if (target.isEmpty() || !QFileInfo(target).isDir()) target = TProductConfig::MyDocumentsFolder();
    if (target.isEmpty()) return false;
    return Open(QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()));
}

void OpenCustomizationPage(const QString& url) {
    const QString page = url.trimmed();
    if (page.isEmpty()) return;
    if (Hook()) {
        // The hook's result is not used here, since this function reports nothing.
        Hook()(QUrl(page));
        return;
    }
    // The UTF-16 copy stays alive for the whole call, so the pointer passed to VHOpenURLW stays
    // valid.
    const std::u16string text = page.toStdU16String();
    VHOpenURLW(text.c_str(), 0);
}
