/*
 * Sends the object writers' error lines to the running log and, first, to an optional observer
 * that tests can set or clear.
 */
#include "ObjectLog.h"

#include "frame/log/RunningLog.h"

namespace nsDOCX {

namespace {
// A function-local static, so the observer exists before any caller uses it, whatever the order of
// static initialisation.
std::function<void(const std::string&)>& Observer() {
    static std::function<void(const std::string&)> observer;
    return observer;
}
}  // namespace

bool ObjectLogError(const char* function, unsigned line, const std::string& message) {
    // The observer sees the formatted line even when LogError then fails; the result is
    // LogError's.
    if (Observer()) Observer()(FormatRunningLogLine(kLogError, function, line, message));
    return LogError(function, line, message);
}

void SetObjectLogObserver(std::function<void(const std::string& line)> observer) {
    Observer() = std::move(observer);
}

}  // namespace nsDOCX
