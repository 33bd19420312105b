// Config.ini as the program reads it at start-up, then a write of every
// value back (the INI writer keeps the rest of the file).
#include <QCoreApplication>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzTemp.h"
#include "jobs/DokumoError.h"
#include "shell/ProductConfig.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The default output folder is made below HOME: keep it in the scratch folder.
    setenv("HOME", fuzz::ScratchFolder().c_str(), 1);
    setenv("XDG_CONFIG_HOME", fuzz::ScratchFolder().c_str(), 1);
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteScratch("Config.ini", data, size);
    const QString folder = QString::fromStdString(fuzz::ScratchFolder());
    TProductConfig config(folder, folder);
    config.LoadSystemSection();
    config.LoadProductId();
    config.LoadRest();
    (void)TProductConfig::SkinFolderOf(config.DefLanguage);
    (void)config.Ini().ReadInteger(QStringLiteral("OTHER"), QStringLiteral("Number"), 7);
    try {
        config.Save();
    } catch (const EDokumoError&) {
    }
    return 0;
}
