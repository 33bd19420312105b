// The running log: one line per report, written through the heap-log
// library ("VH_HeapLog.dll", here libVH_HeapLog.so). A missing library or
// sink drops the line silently.
#pragma once

#include <string>

#include "frame/log/Module.h"

class IHeapLog;

namespace nsDOCX {

extern const char* const kLogError;        // "ERROR:      \t"
extern const char* const kLogInformation;  // "INFORMATION:\t"

// "%s%s : %u >> %s": level, function name, source line, message.
std::string FormatRunningLogLine(const char* level, const char* function, unsigned line,
                                 const std::string& message);

// Constructed where a report is made, used for one Write, then destroyed.
class TRunningLog : public TModule {
public:
    TRunningLog();
    ~TRunningLog() override;

    // Formats one line and hands it to the sink. False when the line
    // cannot be formatted or the sink refuses it; true without a sink.
    bool Write(const char* level, const char* function, unsigned line, const std::string& message);

private:
    IHeapLog* m_sink = nullptr;
};

// One line at level ERROR or INFORMATION, e.g.
// LogError("nsDOCX::CDocxCreator::ZipPackage", __LINE__, "Zip package error.").
bool LogError(const char* function, unsigned line, const std::string& message);
bool LogInformation(const char* function, unsigned line, const std::string& message);

}  // namespace nsDOCX
