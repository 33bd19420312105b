/*
 * Runs HTTP tasks on up to kMaxWorkers threads, each keeping one client connection between tasks.
 * Submit routes a task to a worker's own queue, or to the shared queue when no worker fits and
 * none can be added. A worker drains its own queue, then the shared one, then idles and retires
 * itself into m_retired; the next Submit or Shutdown joins those threads. Locks are taken pool
 * first, then worker, and a worker never holds its own lock while taking the pool's.
 */
#include "update/HttpThreadPool.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <exception>

#include "shell/RunLog.h"
#include "update/HttpUrl.h"

// ---- worker ----

THttpWorkerThread::THttpWorkerThread(THttpThreadPool& pool, std::string host, std::string port)
    : m_pool(pool), m_createdHost(std::move(host)), m_createdPort(std::move(port)) {
    m_client.KeepAlive = true;
    m_client.AcceptCompression = true;
    m_client.ReadTimeout = 20000;
}

THttpWorkerThread::~THttpWorkerThread() {
    if (m_thread.joinable()) m_thread.join();
}

bool THttpWorkerThread::IdleAndUnconnected() {
    std::lock_guard lock(m_lock);
    return m_idleWait && m_queue.empty() && !m_running && !m_connected;
}

bool THttpWorkerThread::Serves(const std::string& host, const std::string& port) {
    std::lock_guard lock(m_lock);
    // Once connected, routing follows the live connection, which after a redirect may differ from
    // the host it was made for; the host compares without letter case.
    if (m_connected) return EqualsNoCase(m_connectedHost, host) && m_connectedPort == port;
    return EqualsNoCase(m_createdHost, host) && m_createdPort == port;
}

bool THttpWorkerThread::WaitIdle(int ms) {
    std::unique_lock lock(m_lock);
    m_idleWait = true;
    // Returns the predicate's value, so a timeout gives false; m_idleWait lets Submit's wake-up
    // find this worker while it waits.
    const bool woken = m_wake.wait_for(lock, std::chrono::milliseconds(ms),
                                       [this] { return m_woken || m_terminated || !m_queue.empty(); });
    m_idleWait = false;
    m_woken = false;
    return woken;
}

void THttpWorkerThread::RunTask(const std::shared_ptr<THttpTask>& task) {
    {
        std::lock_guard lock(m_lock);
        // Checking cancellation and setting m_running under one lock means CancelByOwner either
        // sees the task running and aborts the client, or cancelled it before this point.
        if (task->Cancelled) return;
        m_running = task;
        m_client.ResetCancel();
    }
    task->Client = &m_client;
    if (task->Progress) {
        m_client.OnProgress = [task](THTTPClient&, uint64_t received, uint64_t total) {
            if (!task->Cancelled) task->Progress(received, total);
        };
    }
    task->Run(m_client);
    m_client.OnProgress = nullptr;
    task->Client = nullptr;
    {
        std::lock_guard lock(m_lock);
        m_running.reset();
        // Kept for Serves and IdleAndUnconnected, which read these under the lock instead of
        // asking the client.
        m_connected = m_client.Connection().Connected();
        m_connectedHost = m_client.Connection().Host();
        m_connectedPort = m_client.Connection().Port();
    }
    if (!task->Cancelled) task->DeliverOnUiThread(task);
}

void THttpWorkerThread::Execute() {
    try {
        while (true) {
            std::shared_ptr<THttpTask> task;
            {
                std::lock_guard lock(m_lock);
                if (m_terminated) break;
                if (!m_queue.empty()) {
                    task = m_queue.front();
                    m_queue.pop_front();
                }
            }
            if (!task) task = m_pool.TakeShared();
            if (task) {
                RunTask(task);
                continue;
            }
            // Idle: keep the connection for the server's keep-alive time,
            // then live on for the rest of the idle limit.
            const int keep = m_client.KeepAliveRemaining() * 1000;
            // With a 5-second keep-alive and the default 30000 ms limit, keep is 5000 and rest
            // 25000; without keep-alive, rest is the whole limit.
            const int rest = std::max(0, m_pool.IdleLimitMs - keep);
            if (keep > 0) {
                if (WaitIdle(keep)) continue;
                m_client.Connection().Close();
                std::lock_guard lock(m_lock);
                m_connected = false;
            } else if (m_client.Connection().Connected()) {
                // Closed so the idle worker counts as unconnected and can take any host.
                m_client.Connection().Close();
                std::lock_guard lock(m_lock);
                m_connected = false;
            }
            if (rest > 0 && WaitIdle(rest)) continue;
            // Retire refuses while work waits here or in the shared queue, so the loop runs again.
            if (m_pool.Retire(this, false)) return;
        }
    } catch (const std::exception& e) {
        RunLog::WriteLog(QStringLiteral("HTTP worker ended by an exception: ") + QString::fromUtf8(e.what()));
    }
    // After shutdown or an exception the retirement is forced, so the worker leaves the list even
    // with work queued.
    m_pool.Retire(this, true);
}

// ---- pool ----

THttpThreadPool& THttpThreadPool::Instance() {
    static THttpThreadPool pool;
    return pool;
}

THttpThreadPool::~THttpThreadPool() { Shutdown(); }

void THttpThreadPool::Submit(const std::shared_ptr<THttpTask>& task) {
    THttpUrl url;
    if (!ParseHttpUrl(task->Url, url)) {
        task->ErrorText = "invalid address: " + task->Url;
        task->DeliverOnUiThread(task);
        return;
    }
    // Joins finished threads without holding the pool lock.
    JoinRetired();
    std::lock_guard lock(m_lock);
    THttpWorkerThread* chosen = nullptr;
    // The first worker in list order that is idle and unconnected or serves this host and port
    // wins.
    for (auto& worker : m_workers) {
        if (worker->IdleAndUnconnected() || worker->Serves(url.Host, url.Port)) {
            chosen = worker.get();
            break;
        }
    }
    if (!chosen && m_workers.size() < kMaxWorkers) {
        // Made for this host and port, so Serves matches it before it connects; its thread reaches
        // TakeShared only after Submit releases the pool lock.
        m_workers.push_back(std::make_unique<THttpWorkerThread>(*this, url.Host, url.Port));
        chosen = m_workers.back().get();
        chosen->m_thread = std::thread([chosen] { chosen->Execute(); });
    }
    if (!chosen) {
        m_shared.push_back(task);
        // A worker idling on a kept-alive connection takes it now rather
        // than when its keep-alive wait ends.
        for (auto& worker : m_workers) {
            std::lock_guard workerLock(worker->m_lock);
            if (worker->m_idleWait) {
                worker->m_woken = true;
                worker->m_wake.notify_one();
                break;
            }
        }
        return;
    }
    std::lock_guard workerLock(chosen->m_lock);
    chosen->m_queue.push_back(task);
    chosen->m_woken = true;
    chosen->m_wake.notify_one();
}

std::shared_ptr<THttpTask> THttpThreadPool::TakeShared() {
    std::lock_guard lock(m_lock);
    while (!m_shared.empty()) {
        auto task = m_shared.front();
        m_shared.pop_front();
        if (!task->Cancelled) return task;
    }
    return nullptr;
}

bool THttpThreadPool::Retire(THttpWorkerThread* worker, bool force) {
    std::lock_guard lock(m_lock);
    {
        std::lock_guard workerLock(worker->m_lock);
        // With both locks held, no Submit can queue to this worker between this check and its
        // removal.
        if (!force && !worker->m_terminated && (!worker->m_queue.empty() || !m_shared.empty())) return false;
    }
    for (auto it = m_workers.begin(); it != m_workers.end(); ++it) {
        if (it->get() == worker) {
            // Joined later by JoinRetired, from another thread.
            m_retired.push_back(std::move(*it));
            m_workers.erase(it);
            break;
        }
    }
    return true;
}

void THttpThreadPool::JoinRetired() {
    std::list<std::unique_ptr<THttpWorkerThread>> retired;
    {
        std::lock_guard lock(m_lock);
        retired.swap(m_retired);
    }
    retired.clear();  // joins
}

bool THttpThreadPool::CancelByOwner(const void* key) {
    bool any = false;
    std::lock_guard lock(m_lock);
    for (auto it = m_shared.begin(); it != m_shared.end();) {
        if ((*it)->Matches(key)) {
            (*it)->Cancelled = true;
            it = m_shared.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    for (auto& worker : m_workers) {
        std::lock_guard workerLock(worker->m_lock);
        for (auto it = worker->m_queue.begin(); it != worker->m_queue.end();) {
            if ((*it)->Matches(key)) {
                (*it)->Cancelled = true;
                it = worker->m_queue.erase(it);
                any = true;
            } else {
                ++it;
            }
        }
        // The running task is marked and its client aborted; RunTask then skips delivery.
        if (worker->m_running && worker->m_running->Matches(key)) {
            worker->m_running->Cancelled = true;
            worker->m_client.Abort();
            any = true;
        }
    }
    return any;
}

size_t THttpThreadPool::WorkerCount() {
    std::lock_guard lock(m_lock);
    return m_workers.size();
}

size_t THttpThreadPool::SharedQueueSize() {
    std::lock_guard lock(m_lock);
    return m_shared.size();
}

void THttpThreadPool::Shutdown() {
    std::list<std::unique_ptr<THttpWorkerThread>> workers;
    {
        std::lock_guard lock(m_lock);
        for (auto& task : m_shared) task->Cancelled = true;
        m_shared.clear();
        for (auto& worker : m_workers) {
            std::lock_guard workerLock(worker->m_lock);
            // Ends any WaitIdle and makes Execute leave its loop and retire with force.
            worker->m_terminated = true;
            for (auto& task : worker->m_queue) task->Cancelled = true;
            worker->m_queue.clear();
            if (worker->m_running) {
                worker->m_running->Cancelled = true;
                worker->m_client.Abort();
            }
            worker->m_wake.notify_one();
        }
    }
    // Workers retire themselves into m_retired as they end.
    while (true) {
        {
            // Polls every 2 ms until each worker has retired itself.
            std::lock_guard lock(m_lock);
            if (m_workers.empty()) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    JoinRetired();
}
