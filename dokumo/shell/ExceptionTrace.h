// Exception tracing: while enabled, every C++ exception thrown anywhere in
// the process leaves one run-log entry with its type and the call stack at
// the throw (one line per frame: module, function+offset, address), whether
// or not it is caught later.
#pragma once

namespace ExceptionTrace {

void SetEnabled(bool enabled);
bool IsEnabled();

}  // namespace ExceptionTrace
