/*
 * Runs the two request tasks on a worker thread and hands their results to the user-interface
 * thread. Run fills Status, ErrorText, FinalUrl and the result. DeliverOnUiThread then queues
 * Deliver onto the application object's thread, checking cancellation before posting and again
 * when the queued call runs.
 */
#include "update/HttpTasks.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <unistd.h>

#include "update/HttpClient.h"

void THttpTask::DeliverOnUiThread(const std::shared_ptr<THttpTask>& self) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || Cancelled) return;
    QMetaObject::invokeMethod(
        app,
        [self] {
            if (self->Cancelled) return;
            // A task with a receiver key whose receiver object was destroyed delivers nothing;
            // without a key, delivery ignores m_receiver.
            if (self->ReceiverKey && self->m_receiver.isNull()) return;
            self->Deliver();
        },
        Qt::QueuedConnection);
}

bool ReadXmlAnswer(const std::string& body, QDomDocument& document) {
    QDomDocument read;
    const auto parsed = read.setContent(QByteArray::fromStdString(body));
    if (!parsed || read.documentElement().isNull()) return false;
    document = read;
    return true;
}

void THttpGetXMLTask::Run(THTTPClient& client) {
    std::string body;
    // Set first so every early return below leaves the task failed.
    Status = hsFailed;
    const bool ok = client.GetToString(Url, body, kMaxAnswerSize);
    FinalUrl = client.FinalUrl();
    if (!ok) {
        ErrorText = client.ErrorText();
        return;
    }
    QDomDocument document;
    if (!ReadXmlAnswer(body, document)) {
        ErrorText = "the answer is not XML";
        return;
    }
    Document = document;
    Status = hsDone;
}

void THttpGetXMLTask::Deliver() {
    if (OnResult) OnResult(*this, Status, Document);
}

THttpGetFileTask::~THttpGetFileTask() {
    // The private folder goes only when no file came, and rmdir removes it only if empty. For
    // "/tmp/d/a.zip" it tries "/tmp/d"; slash > 0 keeps "/a.zip" from naming the root.
    if (!FolderIsPrivate || (Status == hsDone && !Cancelled)) return;
    const std::string::size_type slash = LocalPath.rfind('/');
    if (slash != std::string::npos && slash > 0) ::rmdir(LocalPath.substr(0, slash).c_str());
}

void THttpGetFileTask::Run(THTTPClient& client) {
    const bool ok = client.GetToFile(Url, LocalPath);
    FinalUrl = client.FinalUrl();
    if (ok) {
        Status = hsDone;
        return;
    }
    ErrorText = client.ErrorText();
    Status = client.State() == THTTPClient::stTimedOut ? hsTimedOut : hsFailed;
}

void THttpGetFileTask::Deliver() {
    if (OnResult) OnResult(*this, Status, QString::fromStdString(LocalPath));
}
