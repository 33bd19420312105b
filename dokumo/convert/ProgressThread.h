// The save-phase ticker: calls back at an interval while it runs.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class TProgressThread {
public:
    // Starts running at once.
    TProgressThread(int intervalMs, std::function<void()> callback);
    ~TProgressThread();  // terminates and joins

    // Interval for a file whose pages took `msPerPage` each: 120 + 60 * n ms,
    // n = (msPerPage - 650) div 20 from 650 ms per page on, else 0.
    static int IntervalFor(long long msPerPage);

    void SetInterval(int intervalMs);
    // No further callbacks until Resume; waits for a callback in progress
    // (except when called from the callback itself).
    void Suspend();
    void Resume();
    bool Suspended() const;

private:
    void Run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake, m_idle;
    int m_intervalMs;
    bool m_suspended = false;
    bool m_terminated = false;
    bool m_inCallback = false;
    std::function<void()> m_callback;
    std::thread m_thread;
};
