/*
 * Opens the utilities shared library from the program folder with dlopen and looks up each export
 * with dlsym on every call, so without the library or a symbol the wrappers return an empty string
 * or false.
 */
#include "UtilitiesLibrary.h"

#include <dlfcn.h>

#include <QFile>

#include <vector>

#include "platform/ProgramFolder.h"
#include "platform/VHUtilities.h"

TUtilitiesLibrary::TUtilitiesLibrary(const QString& programFolder) {
    QString folder = programFolder;
    if (!folder.endsWith(u'/')) folder += u'/';
    const QString path = folder + QString::fromStdString(platform::LibraryFileName("VHUtilities.dll"));
    m_handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
}

TUtilitiesLibrary::~TUtilitiesLibrary() {
    if (m_handle) dlclose(m_handle);
}

void* TUtilitiesLibrary::Export(const char* name) const {
    return m_handle ? dlsym(m_handle, name) : nullptr;
}

QString TUtilitiesLibrary::DecryptString(const QString& stored) const {
    auto decrypt = reinterpret_cast<DecryptStringFn>(Export("DecryptString"));
    if (!decrypt) return QString();
    std::vector<char> out(kDecryptBuffer, '\0');
    decrypt(out.data(), kDecryptBuffer, stored.toUtf8().constData());
    // The buffer starts zeroed and its last byte is forced to zero after the call, so fromUtf8
    // always meets a terminator within the kDecryptBuffer bytes, even when the export fills them
    // all.
    out.back() = '\0';
    return QString::fromUtf8(out.data()).trimmed();
}

bool TUtilitiesLibrary::OpenUrl(const QString& url) const {
    auto open = reinterpret_cast<VHOpenURLWFn>(Export("VHOpenURLW"));
    if (!open) return false;
    open(reinterpret_cast<const char16_t*>(url.utf16()), 0);
    return true;
}
