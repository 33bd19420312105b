// A language file ("Languages/*.dat"): identity, defaults and lookups, and
// the list scan that reads it beside nothing else.
#include <QString>

#include <cstddef>
#include <cstdint>

#include "FuzzTemp.h"
#include "lang/LanguageItem.h"
#include "lang/LanguageMgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::WriteScratch("Fuzz.dat", data, size);
    TLanguageItem item(QString::fromStdString(path));
    QString error;
    if (item.Load(&error) && item.IsValid()) {
        (void)item.Lookup(QStringLiteral("sAll"), QString());
        (void)item.Lookup(QStringLiteral("AppName"), QStringLiteral("x"));
        (void)item.DefaultFont();
        item.DropDocument();
    }
    // The manager's path: scan, select by the file's own code, look up.
    TLanguageMgr manager;
    if (manager.Scan(QString::fromStdString(fuzz::ScratchFolder() + "/*.dat")) > 0) {
        const QString id = manager.List().Item(0)->Id();
        if (manager.Select(id)) (void)manager.Lookup(QStringLiteral("sInvalidSelPages"));
    }
    return 0;
}
