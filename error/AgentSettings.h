// The agent settings ("Agent.ini" in the program folder, section `Agent`):
// web addresses and switches of the reseller, each value stored in the form
// the utilities library deciphers.
#pragma once

#include <QString>

class TUtilitiesLibrary;

struct TAgentSettings {
    QString ProductPage;
    QString HelpPage;
    QString OrderPage;
    QString Homepage;
    QString ContactPage;
    QString SupportPage;
    QString LearnMorePage;
    bool AutoUpdate = true;  // true unless the value is "0"
    QString JumpType;
    QString InstallJumpPage;
    QString UninstallJumpPage;
    QString RegJumpPage;

    // Reads `fileName` through `library`. Without the library (or the file)
    // every text stays empty.
    static TAgentSettings Read(const QString& fileName, const TUtilitiesLibrary& library);
};
