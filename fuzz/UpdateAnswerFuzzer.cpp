// The update server's answer as the program reads a downloaded one: the
// bytes as XML (ReadXmlAnswer, as the query task does), the answer's
// fields, then what the update window makes of them: the latest version and
// its comparison, the what's-new page, the setup's file name. The version
// texts also go through the reader of LastUpdateTime.
#include <QCoreApplication>
#include <QDomDocument>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

#include "update/HttpTasks.h"
#include "update/LiveUpdate.h"
#include "update/UpdateLaunch.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    QDomDocument document;
    if (!ReadXmlAnswer(body, document)) return 0;
    TUpdateResponse response;
    response.Parse(document);
    const QString latest = response.LatestVersion();
    (void)CompareVersionText(latest, UpdateVersionText());
    (void)UpdateHtmlPage(WhatsNewHtml(response));
    if (!response.ExeUrl.isEmpty()) (void)SetupFileName(response.ExeUrl);
    for (const TUpdateVersionItem& item : response.Versions) (void)ParseLastUpdateTime(item.Version);
    response.Clear();
    return 0;
}
