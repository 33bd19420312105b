// A message sink that records what the driver tells its window, in order.
#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "convert/ConvertMessages.h"

// One recorded call. For Box entries the message, wParam and lParam stay 0 and only text is
// filled; for Posted and Sent entries the text stays empty.
struct TRecordedMessage {
    enum Kind { Posted, Sent, Box } kind;
    uint32_t message = 0;
    intptr_t wParam = 0;
    intptr_t lParam = 0;
    QString text;
};

// Every sink call appends under m_mutex and then wakes waiters, so a test thread can block in
// WaitFor while the driver's threads post. Entries keep the order in which the calls took the
// lock.
class TRecordingSink : public IConvertMessageSink {
public:
    void Post(uint32_t message, intptr_t wParam, intptr_t lParam) override {
        Add({TRecordedMessage::Posted, message, wParam, lParam, {}});
    }
    void Send(uint32_t message, intptr_t wParam, intptr_t lParam) override {
        Add({TRecordedMessage::Sent, message, wParam, lParam, {}});
    }
    void ShowMessage(const QString& text, TMessageButtons, TMessageIcon) override {
        Add({TRecordedMessage::Box, 0, 0, 0, text});
    }

    // Returns a copy taken under the lock, so the caller can iterate it while other threads keep
    // adding.
    std::vector<TRecordedMessage> Messages() const {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }
    // Waits until `done` holds for the messages so far; false after 120 s.
    bool WaitFor(const std::function<bool(const std::vector<TRecordedMessage>&)>& done) {
        std::unique_lock lock(m_mutex);
        // The predicate is checked first with the lock held, so messages recorded before the call
        // count. It is checked again after each Add notifies and on spurious wakeups. On timeout
        // the result is the predicate's last value, false.
        return m_changed.wait_for(lock, std::chrono::seconds(120), [&] { return done(m_messages); });
    }
    bool WaitForMessage(uint32_t message, intptr_t wParam, intptr_t lParam) {
        // Box entries are skipped because their message fields are all 0, which would otherwise
        // match a wait for message 0.
        return WaitFor([&](const std::vector<TRecordedMessage>& all) {
            for (const auto& m : all)
                if (m.kind != TRecordedMessage::Box && m.message == message && m.wParam == wParam &&
                    m.lParam == lParam)
                    return true;
            return false;
        });
    }

private:
    void Add(TRecordedMessage message) {
        {
            std::lock_guard lock(m_mutex);
            m_messages.push_back(std::move(message));
        }
        // Notifies after the lock is released, so woken waiters can take the mutex at once.
        m_changed.notify_all();
    }

    // Mutable so the const Messages() can lock it.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<TRecordedMessage> m_messages;
};
