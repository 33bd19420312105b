/*
 * Queues the driver's window messages and message boxes in a mutex-guarded deque that the batch
 * thread drains with Take. Post and Send queue alike, so Send returns before the message is
 * handled, and a box's buttons and icon are dropped.
 */
#include "cli/ConsoleSink.h"

#include <chrono>

void TConsoleSink::Post(uint32_t message, intptr_t wParam, intptr_t lParam) {
    Push({false, message, wParam, lParam, {}});
}

void TConsoleSink::Send(uint32_t message, intptr_t wParam, intptr_t lParam) {
    Push({false, message, wParam, lParam, {}});
}

void TConsoleSink::ShowMessage(const QString& text, TMessageButtons, TMessageIcon) {
    Push({true, 0, 0, 0, text});
}

void TConsoleSink::Push(TConsoleEvent event) {
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(event));
    }
    m_ready.notify_one();
}

bool TConsoleSink::Take(TConsoleEvent& event, int timeoutMs) {
    std::unique_lock lock(m_mutex);
    // A zero timeout only checks the queue: false at once when it is empty.
    if (!m_ready.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !m_events.empty(); })) return false;
    event = std::move(m_events.front());
    m_events.pop_front();
    return true;
}
