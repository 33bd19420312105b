// The driver's window on a console: messages queue up here and the main
// thread takes them out in order. Post, Send and ShowMessage never block.
#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "convert/ConvertMessages.h"

struct TConsoleEvent {
    bool IsBox = false;
    uint32_t Message = 0;
    intptr_t WParam = 0;
    intptr_t LParam = 0;
    QString Text;  // message box text
};

class TConsoleSink : public IConvertMessageSink {
public:
    void Post(uint32_t message, intptr_t wParam, intptr_t lParam) override;
    // Queued like Post: the console does not hold the engine's thread.
    void Send(uint32_t message, intptr_t wParam, intptr_t lParam) override;
    void ShowMessage(const QString& text, TMessageButtons buttons, TMessageIcon icon) override;

    // The next event, waiting up to `timeoutMs`; false when none came.
    bool Take(TConsoleEvent& event, int timeoutMs);

private:
    void Push(TConsoleEvent event);

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<TConsoleEvent> m_events;
};
