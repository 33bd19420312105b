/*
 * Runs a background thread that calls a callback each time an interval passes without a stop or
 * suspend request. All flags and the interval sit under one mutex; m_wake wakes the loop on stop
 * or resume, and m_idle tells a waiting Suspend that a callback has finished. The callback runs
 * with the mutex released, so it may itself call SetInterval, Suspend or Resume.
 */
#include "convert/ProgressThread.h"

#include <chrono>

TProgressThread::TProgressThread(int intervalMs, std::function<void()> callback)
    : m_intervalMs(intervalMs), m_callback(std::move(callback)), m_thread([this] { Run(); }) {}

TProgressThread::~TProgressThread() {
    {
        std::lock_guard lock(m_mutex);
        m_terminated = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

int TProgressThread::IntervalFor(long long msPerPage) {
    // Example: 710 ms per page gives n = 3 and 120 + 180 = 300 ms; anything below 670 ms stays at
    // 120 ms.
    const long long n = msPerPage >= 650 ? (msPerPage - 650) / 20 : 0;
    const long long interval = 120 + 60 * n;
    return interval > 3600000 ? 3600000 : static_cast<int>(interval);
}

void TProgressThread::SetInterval(int intervalMs) {
    std::lock_guard lock(m_mutex);
    m_intervalMs = intervalMs;
}

void TProgressThread::Suspend() {
    std::unique_lock lock(m_mutex);
    m_suspended = true;
    // After Suspend returns no callback runs, unless this is the callback.
    if (std::this_thread::get_id() != m_thread.get_id())
        m_idle.wait(lock, [&] { return !m_inCallback; });
}

void TProgressThread::Resume() {
    {
        std::lock_guard lock(m_mutex);
        m_suspended = false;
    }
    m_wake.notify_all();
}

bool TProgressThread::Suspended() const {
    std::lock_guard lock(m_mutex);
    return m_suspended;
}

void TProgressThread::Run() {
    std::unique_lock lock(m_mutex);
    while (!m_terminated) {
        if (m_suspended) {
            m_wake.wait(lock, [&] { return m_terminated || !m_suspended; });
            continue;
        }
        // A Suspend or Resume during the wait restarts the interval.
        const bool woken = m_wake.wait_for(lock, std::chrono::milliseconds(m_intervalMs),
                                           [&] { return m_terminated || m_suspended; });
        if (woken) continue;
        m_inCallback = true;
        lock.unlock();
        m_callback();
        lock.lock();
        m_inCallback = false;
        m_idle.notify_all();
    }
}
