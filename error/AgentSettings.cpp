/*
 * Loads the reseller's agent settings from an INI file. The whole file is handed to SimpleIni,
 * each key of section Agent goes through the utilities library's DecryptString, and the results
 * fill a TAgentSettings that is returned by value.
 */
#include "AgentSettings.h"

#include <QFile>

#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include "UtilitiesLibrary.h"

namespace {

// Larger files are never opened, so the parser stays empty and every key reads as its empty
// default.
constexpr qint64 kMaxIniSize = 4 * 1024 * 1024;

}  // namespace

TAgentSettings TAgentSettings::Read(const QString& fileName, const TUtilitiesLibrary& library) {
    CSimpleIniA ini(/*isUtf8=*/true, /*multiKey=*/true, /*multiLine=*/false);
    QFile file(fileName);
    if (file.size() <= kMaxIniSize && file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        // A parse failure clears any partial data, so a damaged file reads like a missing one.
        if (ini.LoadData(bytes.constData(), static_cast<size_t>(bytes.size())) < 0) ini.Reset();
    }
    const auto value = [&](const char* key) {
        return library.DecryptString(QString::fromUtf8(ini.GetValue("Agent", key, "")));
    };
    TAgentSettings agent;
    agent.ProductPage = value("ProductPage");
    agent.HelpPage = value("HelpPage");
    agent.OrderPage = value("OrderPage");
    agent.Homepage = value("Homepage");
    agent.ContactPage = value("ContactPage");
    agent.SupportPage = value("SupportPage");
    agent.LearnMorePage = value("LearnMorePage");
    // AutoUpdate becomes false only when the deciphered text equals "0". Any other result, empty
    // included, leaves it true.
    agent.AutoUpdate = value("AutoUpdate") != QLatin1String("0");
    agent.JumpType = value("JumpType");
    agent.InstallJumpPage = value("InstallJumpPage");
    agent.UninstallJumpPage = value("UninstallJumpPage");
    agent.RegJumpPage = value("RegJumpPage");
    return agent;
}
