/*
 * Each request copies its arguments into a new task, hands it to the shared thread pool and
 * returns true. Cancel passes the key to the pool, which matches it against each task's owner and
 * receiver.
 */
#include "update/HttpGet.h"

#include "update/HttpThreadPool.h"

bool THttpGet::GetXML(const QString& url, TXmlResult onResult, QObject* receiver, const void* owner) {
    auto task = std::make_shared<THttpGetXMLTask>();
    task->Url = url.toStdString();
    task->Owner = owner;
    // The receiver is kept twice: as the cancel key and as the delivery target.
    task->ReceiverKey = receiver;
    task->m_receiver = receiver;
    task->OnResult = std::move(onResult);
    THttpThreadPool::Instance().Submit(task);
    return true;
}

bool THttpGet::GetFile(const QString& url, const void* owner, TFileResult onResult, QObject* receiver,
                       TProgress onProgress, const QString& localPath, bool privateFolder) {
    auto task = std::make_shared<THttpGetFileTask>();
    task->Url = url.toStdString();
    task->Owner = owner;
    task->ReceiverKey = receiver;
    task->m_receiver = receiver;
    task->OnResult = std::move(onResult);
    task->Progress = std::move(onProgress);
    task->LocalPath = localPath.toStdString();
    task->FolderIsPrivate = privateFolder;
    THttpThreadPool::Instance().Submit(task);
    return true;
}

bool THttpGet::Cancel(const void* key) { return THttpThreadPool::Instance().CancelByOwner(key); }
