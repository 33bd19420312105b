// The front end the update uses: makes a task and submits it to the pool.
// Call from the UI thread; results arrive there.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include "update/HttpTasks.h"

class THttpGet {
public:
    using TXmlResult = std::function<void(THttpGetXMLTask&, int status, const QDomDocument&)>;
    using TFileResult = std::function<void(THttpGetFileTask&, int status, const QString& localPath)>;
    using TProgress = std::function<void(uint64_t received, uint64_t total)>;

    // `receiver` keys cancellation and guards delivery (nothing is delivered
    // once it is destroyed). Always true.
    bool GetXML(const QString& url, TXmlResult onResult, QObject* receiver, const void* owner = nullptr);
    bool GetFile(const QString& url, const void* owner, TFileResult onResult, QObject* receiver,
                 TProgress onProgress, const QString& localPath, bool privateFolder = false);
    // Cancels every task of `key` (owner or receiver).
    bool Cancel(const void* key);
};
