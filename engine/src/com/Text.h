// UTF-8 / UTF-16 conversion at the engine's boundary (the platform's).
#pragma once

#include "platform/Utf16.h"

namespace engine {

using platform::AppendUtf16;
using platform::AppendUtf8;
using platform::ToUtf16;
using platform::ToUtf8;

}  // namespace engine
