// The driver's messages as events of a window: posted messages become
// queued events; the sent one (WM_FILE_SKIPPED) is a blocking call on the
// window's thread; the driver's message boxes are queued too.
//
// Threads: Post, Send and ShowMessage from any thread; the events are
// handled on the window's (UI) thread.
#pragma once

#include <QEvent>
#include <QPointer>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "convert/ConvertMessages.h"

class QObject;

// One driver message, delivered to the window's event handler.
class TDriverMessageEvent : public QEvent {
public:
    TDriverMessageEvent(uint32_t message, intptr_t wParam, intptr_t lParam)
        : QEvent(EventType()), Message(message), WParam(wParam), LParam(lParam) {}
    static QEvent::Type EventType();

    uint32_t Message;
    intptr_t WParam;
    intptr_t LParam;
    bool IsBox = false;
    QString Text;
    TMessageButtons Buttons = TMessageButtons::Ok;
    TMessageIcon Icon = TMessageIcon::Information;
};

class TWindowMessageSink : public IConvertMessageSink {
public:
    explicit TWindowMessageSink(QObject* window);

    void Post(uint32_t message, intptr_t wParam, intptr_t lParam) override;
    // On the window's thread the event is handled at once; from another
    // thread the caller waits until the window handled it, unless the
    // window is waiting for the driver (see WaitingForDriver).
    void Send(uint32_t message, intptr_t wParam, intptr_t lParam) override;
    void ShowMessage(const QString& text, TMessageButtons buttons, TMessageIcon icon) override;
    void ProcessMessages() override;

    // While the window's thread waits for the driver (Stop), a sender must
    // not wait for the window: its message is queued instead.
    void SetWaitingForDriver(bool waiting);

    // Called by the window after it handled a sent event.
    void Handled(quint64 ticket);

private:
    QPointer<QObject> m_window;
    std::mutex m_mutex;
    std::condition_variable m_handledChanged;
    quint64 m_nextTicket = 1;
    bool m_waitingForDriver = false;
    std::vector<quint64> m_handled;
};
