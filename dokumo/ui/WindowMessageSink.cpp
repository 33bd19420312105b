/*
 * Turns driver messages into custom Qt events for one window object. Post and ShowMessage queue
 * events. Send handles the event at once on the window's thread; from another thread it queues a
 * ticketed event and blocks on the condition variable until that event's destructor reports the
 * ticket. SetWaitingForDriver wakes blocked senders and makes later sends post instead, so the
 * window thread and a sender never wait on each other.
 */
#include "ui/WindowMessageSink.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

QEvent::Type TDriverMessageEvent::EventType() {
    // The type is registered once, on the first call, and every driver event shares it.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

namespace {

// A sent event carries the ticket the sender waits for.
class TSentEvent : public TDriverMessageEvent {
public:
    TSentEvent(uint32_t message, intptr_t wParam, intptr_t lParam, TWindowMessageSink* sink, quint64 ticket)
        : TDriverMessageEvent(message, wParam, lParam), m_sink(sink), m_ticket(ticket) {}
    // Qt deletes a posted event after delivering it, or when discarding it, so the ticket is
    // reported in both cases.
    ~TSentEvent() override {
        // Delivered or dropped: the sender goes on either way.
        if (m_sink) m_sink->Handled(m_ticket);
    }

private:
    TWindowMessageSink* m_sink;
    quint64 m_ticket;
};

}  // namespace

TWindowMessageSink::TWindowMessageSink(QObject* window) : m_window(window) {}

void TWindowMessageSink::Post(uint32_t message, intptr_t wParam, intptr_t lParam) {
    if (m_window) QCoreApplication::postEvent(m_window, new TDriverMessageEvent(message, wParam, lParam));
}

void TWindowMessageSink::Send(uint32_t message, intptr_t wParam, intptr_t lParam) {
    if (!m_window) return;
    if (QThread::currentThread() == m_window->thread()) {
        // On the window's own thread, waiting would never end, so the event is delivered
        // synchronously from the stack.
        TDriverMessageEvent event(message, wParam, lParam);
        QCoreApplication::sendEvent(m_window, &event);
        return;
    }
    std::unique_lock lock(m_mutex);
    if (m_waitingForDriver) {
        lock.unlock();
        Post(message, wParam, lParam);
        return;
    }
    // Tickets are handed out under the mutex, so each is unique per sink.
    const quint64 ticket = m_nextTicket++;
    QCoreApplication::postEvent(m_window, new TSentEvent(message, wParam, lParam, this, ticket));
    m_handledChanged.wait(lock, [&] {
        return m_waitingForDriver || std::find(m_handled.begin(), m_handled.end(), ticket) != m_handled.end();
    });
    // The ticket is removed once seen, so the list holds only tickets not yet collected.
    m_handled.erase(std::remove(m_handled.begin(), m_handled.end(), ticket), m_handled.end());
}

void TWindowMessageSink::Handled(quint64 ticket) {
    {
        std::lock_guard lock(m_mutex);
        m_handled.push_back(ticket);
    }
    // notify_all is used because several senders may wait, and each rechecks for its own ticket.
    m_handledChanged.notify_all();
}

void TWindowMessageSink::ShowMessage(const QString& text, TMessageButtons buttons, TMessageIcon icon) {
    if (!m_window) return;
    auto* event = new TDriverMessageEvent(0, 0, 0);
    event->IsBox = true;
    event->Text = text;
    event->Buttons = buttons;
    event->Icon = icon;
    QCoreApplication::postEvent(m_window, event);
}

void TWindowMessageSink::ProcessMessages() {
    // Events are pumped only on the window's thread; calls from other threads do nothing.
    if (m_window && QThread::currentThread() == m_window->thread()) QCoreApplication::processEvents();
}

void TWindowMessageSink::SetWaitingForDriver(bool waiting) {
    {
        std::lock_guard lock(m_mutex);
        m_waitingForDriver = waiting;
    }
    m_handledChanged.notify_all();
}
