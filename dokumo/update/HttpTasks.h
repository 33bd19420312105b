// Requests run by the worker pool. A task runs on a worker thread and
// delivers its result on the user-interface thread (the thread of the
// application object), unless it was cancelled or its receiver is gone.
#pragma once

#include <QDomDocument>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class THTTPClient;

class THttpTask {
public:
    enum TStatus { hsDone = 1, hsFailed = 2, hsTimedOut = 3 };

    virtual ~THttpTask() = default;

    std::string Url;
    // Cancellation keys: the owner object and the receiver of the callbacks.
    const void* Owner = nullptr;
    const void* ReceiverKey = nullptr;
    // Called on the worker thread with (received, total): hand the values to
    // the UI thread before touching a widget.
    std::function<void(uint64_t received, uint64_t total)> Progress;

    std::atomic<bool> Cancelled{false};
    // The worker's client while the task runs (for the log).
    std::atomic<THTTPClient*> Client{nullptr};
    std::string ErrorText;  // why it failed, for the log
    std::string FinalUrl;   // where the answer came from, after redirects

    bool Matches(const void* key) const { return key && (Owner == key || ReceiverKey == key); }

    // On the worker thread.
    virtual void Run(THTTPClient& client) = 0;
    // On the UI thread; skipped when cancelled or the receiver is gone.
    void DeliverOnUiThread(const std::shared_ptr<THttpTask>& self);

protected:
    virtual void Deliver() = 0;
    // Guards delivery: set on the UI thread when the task is made.
    QPointer<QObject> m_receiver;
    friend class THttpGet;
};

// The downloaded answer read as XML; false when it is not XML or has no root
// element.
bool ReadXmlAnswer(const std::string& body, QDomDocument& document);

class THttpGetXMLTask : public THttpTask {
public:
    // The answer is read into memory up to this size.
    static constexpr size_t kMaxAnswerSize = 4u << 20;

    std::function<void(THttpGetXMLTask& task, int status, const QDomDocument& document)> OnResult;

    void Run(THTTPClient& client) override;
    int Status = hsFailed;
    QDomDocument Document;

protected:
    void Deliver() override;
};

class THttpGetFileTask : public THttpTask {
public:
    ~THttpGetFileTask() override;

    std::string LocalPath;
    // LocalPath's folder was made for this download alone: it goes, if
    // empty, when no file came (failed, or cancelled before delivery).
    bool FolderIsPrivate = false;
    std::function<void(THttpGetFileTask& task, int status, const QString& localPath)> OnResult;

    void Run(THTTPClient& client) override;
    int Status = hsFailed;

protected:
    void Deliver() override;
};
