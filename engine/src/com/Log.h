// The engine's running log: one line per notable event, through the heap-log
// library of the program folder when it is there; nothing otherwise.
#pragma once

namespace engine {

void LogLine(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace engine
