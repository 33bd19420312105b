// The worker pool: at most ten workers, each with one kept-alive client.
// A task goes to a worker already connected to (or made for) its host and
// port, else to an idle unconnected worker, else to a new worker; with ten
// busy workers it waits in the shared queue. Thread-safe.
#pragma once

#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "update/HttpClient.h"
#include "update/HttpTasks.h"

class THttpThreadPool;

class THttpWorkerThread {
public:
    THttpWorkerThread(THttpThreadPool& pool, std::string host, std::string port);
    ~THttpWorkerThread();

    // Routing facts, read under the pool's lock.
    bool IdleAndUnconnected();
    bool Serves(const std::string& host, const std::string& port);

private:
    friend class THttpThreadPool;
    void Execute();
    void RunTask(const std::shared_ptr<THttpTask>& task);
    // Waits up to `ms` for new work; true when woken.
    bool WaitIdle(int ms);

    THttpThreadPool& m_pool;
    std::string m_createdHost, m_createdPort;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<THttpTask>> m_queue;
    std::shared_ptr<THttpTask> m_running;
    bool m_woken = false;
    bool m_terminated = false;
    bool m_idleWait = false;
    bool m_connected = false;
    std::string m_connectedHost, m_connectedPort;
    THTTPClient m_client;
    std::thread m_thread;
};

class THttpThreadPool {
public:
    static constexpr size_t kMaxWorkers = 10;

    static THttpThreadPool& Instance();
    THttpThreadPool() = default;
    ~THttpThreadPool();

    // Queues the task. A URL that is not http or https fails at once (its
    // failure is delivered like any other result).
    void Submit(const std::shared_ptr<THttpTask>& task);
    // Cancels every queued and running task that `key` matches (owner or
    // receiver); cancelled tasks deliver nothing. True when any matched.
    bool CancelByOwner(const void* key);

    // How long an idle worker lives after its keep-alive wait (ms).
    int IdleLimitMs = 30000;

    size_t WorkerCount();
    size_t SharedQueueSize();
    // Ends every worker (program exit, tests).
    void Shutdown();

private:
    friend class THttpWorkerThread;
    std::shared_ptr<THttpTask> TakeShared();
    // The worker leaves the list unless work arrived meanwhile.
    bool Retire(THttpWorkerThread* worker, bool force);
    void JoinRetired();

    std::mutex m_lock;
    std::deque<std::shared_ptr<THttpTask>> m_shared;
    std::list<std::unique_ptr<THttpWorkerThread>> m_workers;
    std::list<std::unique_ptr<THttpWorkerThread>> m_retired;
};
