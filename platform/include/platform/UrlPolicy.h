// Which addresses the URL opener hands to the desktop.
#pragma once

#include <string>

namespace platform {

// True for "http://", "https://" and "mailto:" addresses (scheme without
// letter case) that contain no control characters.
bool IsOpenableUrl(const std::string& url);

}  // namespace platform
