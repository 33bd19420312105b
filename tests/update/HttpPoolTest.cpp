// The worker pool and its tasks: results on the application's thread,
// routing by host and port, cancellation.
#include <gtest/gtest.h>

#include <QObject>
#include <QThread>

#include <filesystem>
#include <mutex>

#include "HttpTestEnv.h"
#include "update/HttpGet.h"
#include "update/HttpThreadPool.h"

namespace {

// onUiThread records whether the callback ran on the thread of the QCoreApplication instance.
struct TXmlOutcome {
    bool delivered = false;
    int status = 0;
    QString root;
    bool onUiThread = false;
};

// Issues one GetXML and spins the event loop until the callback fires. The receiver lives only for
// this call, so a late result has nowhere to go.
TXmlOutcome GetXml(const std::string& url) {
    QObject receiver;
    TXmlOutcome out;
    THttpGet get;
    get.GetXML(
        QString::fromStdString(url),
        [&out](THttpGetXMLTask&, int status, const QDomDocument& document) {
            out.delivered = true;
            out.status = status;
            out.root = document.documentElement().tagName();
            out.onUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        },
        &receiver);
    // The WaitFor result is dropped on purpose: a timeout shows up as delivered being false, which
    // the caller asserts.
    WaitFor([&] { return out.delivered; });
    return out;
}

// Every row must deliver exactly one result on the application thread, including failures such as
// a non-http address. Only the well-formed XML gives hsDone and a root tag.
TEST(HttpPool, XmlTasksDeliverOnTheApplicationThread) {
    g_nginx->AddFile("files/answer.xml", "<?xml version=\"1.0\"?><Update><ExeUrl>x</ExeUrl></Update>");
    g_nginx->AddFile("files/empty.xml", "");
    struct Row {
        const char* name;
        std::string url;
        int status;
        const char* root;
    } rows[] = {
        {"xml over https", g_nginx->Https("/files/answer.xml"), THttpTask::hsDone, "Update"},
        {"xml behind redirects", g_nginx->Https("/r1"), THttpTask::hsFailed, ""},  // small.txt is no XML
        {"not xml", g_nginx->Https("/files/text.txt"), THttpTask::hsFailed, ""},
        {"empty answer", g_nginx->Https("/files/empty.xml"), THttpTask::hsFailed, ""},
        {"404", g_nginx->Https("/missing"), THttpTask::hsFailed, ""},
        {"not http", "file:///etc/passwd", THttpTask::hsFailed, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TXmlOutcome out = GetXml(row.url);
        ASSERT_TRUE(out.delivered);
        EXPECT_TRUE(out.onUiThread);
        EXPECT_EQ(out.status, row.status);
        EXPECT_EQ(out.root.toStdString(), row.root);
    }
}

// Downloads the rate-limited file. Progress must come in more than two reports, never go
// backwards, and end at (size, size).
TEST(HttpPool, FileTaskReportsProgressAndTimeout) {
    const std::string folder = MakeTempFolder("pool");
    QObject receiver;
    THttpGet get;
    bool delivered = false;
    int status = 0;
    std::vector<std::pair<uint64_t, uint64_t>> progress;
    std::mutex progressLock;
    get.GetFile(
        QString::fromStdString(g_nginx->Https("/slow/data.bin")), &receiver,
        [&](THttpGetFileTask&, int s, const QString&) {
            delivered = true;
            status = s;
        },
        &receiver,
        [&](uint64_t r, uint64_t t) {
            // Progress is appended under a lock so the vector is never changed by two threads at
            // once.
            std::lock_guard lock(progressLock);
            progress.emplace_back(r, t);
        },
        QString::fromStdString(folder + "/data.bin"));
    ASSERT_TRUE(WaitFor([&] { return delivered; }));
    EXPECT_EQ(status, THttpTask::hsDone);
    EXPECT_EQ(ReadFile(folder + "/data.bin"), std::string(kSlowFileSize, 'x'));
    ASSERT_GT(progress.size(), 2u);
    for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i].first, progress[i - 1].first);
    EXPECT_EQ(progress.back(), std::make_pair(uint64_t(kSlowFileSize), uint64_t(kSlowFileSize)));

    // A server that never answers: the worker's read timeout gives status 3.
    TScriptedServer silent([](int, const std::string&) { return false; });
    // Runs the task straight on a client, so the outcome is read from task->Status rather than
    // from the callback.
    delivered = false;
    auto task = std::make_shared<THttpGetFileTask>();
    task->Url = silent.Url("/setup");
    task->LocalPath = folder + "/never.bin";
    task->OnResult = [&](THttpGetFileTask&, int s, const QString&) {
        delivered = true;
        status = s;
    };
    // Run directly on a client with a short timeout, delivered like the pool does.
    THTTPClient client;
    // The silent script returns false, so the server keeps the connection open without answering.
    // A short read timeout ends the run quickly.
    client.ReadTimeout = 200;
    task->Run(client);
    EXPECT_EQ(task->Status, THttpTask::hsTimedOut);
    RemoveTree(folder);
}

// Shutdown empties the pool first. Ten requests to ten distinct ports must bring WorkerCount to
// kMaxWorkers with nothing shared. An eleventh new port has to wait in the shared queue, while a
// twelfth for port 0 goes to the worker already serving it, so the shared queue stays at one.
TEST(HttpPool, TenBusyWorkersLeaveANewHostWaitingInTheSharedQueue) {
    THttpThreadPool& pool = THttpThreadPool::Instance();
    pool.Shutdown();
    QObject receiver;
    THttpGet get;
    int delivered = 0, done = 0;
    auto onResult = [&](THttpGetXMLTask&, int status, const QDomDocument&) {
        ++delivered;
        done += status == THttpTask::hsDone;
    };
    // The body is kSlowFileSize bytes under /slow/, which nginx rate-limits, so the workers are
    // still busy when the later requests arrive.
    g_nginx->AddFile("slow/answer.xml", "<?xml version=\"1.0\"?><R>" + std::string(kSlowFileSize, 'x') + "</R>");
    for (size_t i = 0; i < 10; ++i)
        get.GetXML(QString("http://127.0.0.1:%1/slow/answer.xml").arg(g_nginx->PoolPorts[i]), onResult, &receiver);
    EXPECT_EQ(pool.WorkerCount(), THttpThreadPool::kMaxWorkers);
    EXPECT_EQ(pool.SharedQueueSize(), 0u);
    get.GetXML(QString("http://127.0.0.1:%1/slow/answer.xml").arg(g_nginx->PoolPorts[10]), onResult, &receiver);
    EXPECT_EQ(pool.WorkerCount(), THttpThreadPool::kMaxWorkers);
    EXPECT_EQ(pool.SharedQueueSize(), 1u);
    // A task for a host a worker already serves joins that worker's queue.
    get.GetXML(QString("http://127.0.0.1:%1/slow/answer.xml").arg(g_nginx->PoolPorts[0]), onResult, &receiver);
    EXPECT_EQ(pool.SharedQueueSize(), 1u);
    // The longer 20-second limit allows for twelve rate-limited downloads.
    ASSERT_TRUE(WaitFor([&] { return delivered == 12; }, 20000));
    EXPECT_EQ(done, 12);
    EXPECT_EQ(pool.SharedQueueSize(), 0u);
    EXPECT_LE(pool.WorkerCount(), THttpThreadPool::kMaxWorkers);
}

TEST(HttpPool, CancelledTasksDeliverNothing) {
    THttpThreadPool& pool = THttpThreadPool::Instance();
    QObject owner, receiver;
    THttpGet get;
    const std::string folder = MakeTempFolder("cancel");
    int delivered = 0;
    std::atomic<bool> progressed{false};
    get.GetFile(
        QString::fromStdString(g_nginx->Https("/slow/data.bin")), &owner,
        [&](THttpGetFileTask&, int, const QString&) { ++delivered; }, &receiver,
        [&](uint64_t, uint64_t) { progressed = true; }, QString::fromStdString(folder + "/a.bin"));
    // Waiting for the first progress report makes sure the file task is running before the second
    // task is queued.
    ASSERT_TRUE(WaitFor([&] { return progressed.load(); }));
    // One running, one queued or starting: both end without a word.
    get.GetXML(QString::fromStdString(g_nginx->Https("/slow/data.bin")),
               [&](THttpGetXMLTask&, int, const QDomDocument&) { ++delivered; }, &receiver, &owner);
    // Both tasks were registered under owner, so Cancel finds them and returns true. The
    // 1.5-second wait gives any stray delivery time to arrive, and the partial file must be gone
    // afterwards.
    EXPECT_TRUE(get.Cancel(&owner));
    WaitFor([] { return false; }, 1500);
    EXPECT_EQ(delivered, 0);
    EXPECT_FALSE(std::filesystem::exists(folder + "/a.bin"));

    // A receiver that is gone receives nothing either.
    auto gone = std::make_unique<QObject>();
    get.GetXML(QString::fromStdString(g_nginx->Https("/files/answer.xml")),
               [&](THttpGetXMLTask&, int, const QDomDocument&) { ++delivered; }, gone.get());
    // The receiver is destroyed before the event loop runs again, so the result must be dropped
    // rather than delivered.
    gone.reset();
    WaitFor([] { return false; }, 500);
    EXPECT_EQ(delivered, 0);
    RemoveTree(folder);
    (void)pool;
}

}  // namespace
