/*
 * Formats report lines as level, function, line and message, and passes them as UTF-16 to the
 * heap-log library's sink. Each LogError or LogInformation call loads the library through its own
 * temporary TRunningLog.
 */
#include "RunningLog.h"

#include <cstdio>

#include "frame/xml/TinyXml.h"
#include "platform/HeapLog.h"

namespace nsDOCX {

const char* const kLogError = "ERROR:      \t";
const char* const kLogInformation = "INFORMATION:\t";

std::string FormatRunningLogLine(const char* level, const char* function, unsigned line,
                                 const std::string& message) {
    const char* fmt = "%s%s : %u >> %s";
    // The first pass only measures; the second writes n characters plus the NUL into the string's
    // buffer. For example, INFORMATION, "F", 7, "m" gives "INFORMATION:\tF : 7 >> m".
    int n = std::snprintf(nullptr, 0, fmt, level, function, line, message.c_str());
    if (n < 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    std::snprintf(out.data(), out.size() + 1, fmt, level, function, line, message.c_str());
    return out;
}

// The library keeps one process-wide sink, so it must stay mapped between
// reports.
TRunningLog::TRunningLog() : TModule("VH_HeapLog.dll", /*keepLoaded=*/true) {
    if (auto create = reinterpret_cast<CreateHeapLogFn>(Symbol("CreateHeapLog"))) m_sink = create();
}

// The sink is the library's process-wide object: it is used, not owned.
TRunningLog::~TRunningLog() = default;

bool TRunningLog::Write(const char* level, const char* function, unsigned line, const std::string& message) {
    if (!level || !function) return false;
    std::string text = FormatRunningLogLine(level, function, line, message);
    if (text.empty()) return false;
    // Without a sink the line is dropped, and this still counts as success.
    if (!m_sink) return true;
    std::u16string wide = Utf8ToUtf16(text);
    return m_sink->Write(wide.c_str());
}

bool LogError(const char* function, unsigned line, const std::string& message) {
    return TRunningLog().Write(kLogError, function, line, message);
}

bool LogInformation(const char* function, unsigned line, const std::string& message) {
    return TRunningLog().Write(kLogInformation, function, line, message);
}

}  // namespace nsDOCX
