// Running-log reports of the object writers, through the running log, with
// an observer that tests use to see which lines were reported.
#pragma once

#include <functional>
#include <string>

namespace nsDOCX {

// One ERROR line of the running log; the observer (when set) gets the
// formatted line first.
bool ObjectLogError(const char* function, unsigned line, const std::string& message);

// Sets or (with an empty function) removes the observer.
void SetObjectLogObserver(std::function<void(const std::string& line)> observer);

}  // namespace nsDOCX
