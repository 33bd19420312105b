#pragma once

#include <QCoreApplication>

#include <chrono>
#include <functional>

#include "TestServers.h"

extern TNginx* g_nginx;

// Runs the event loop until `done` or the time is up; true when done.
inline bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}
