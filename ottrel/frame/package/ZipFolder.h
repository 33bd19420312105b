// Packs a folder tree into a ZIP file: entry names relative to the folder
// with "/", folder entries stored and ending in "/", files deflated.
#pragma once

#include <cstdint>
#include <string>

namespace nsDOCX {

// Zips the tree below `folder` into `outputPath`. The archive is written
// to a temporary file beside the output and renamed over it only when
// complete, so a failure leaves no partial file and keeps an older output.
// Returns 0 on success, a system error code (errno) when a file cannot be
// created, read or renamed, or the ZIP library's (negative) error code; -1
// when either path is empty.
int32_t ZipFolder(const std::string& folder, const std::string& outputPath);

}  // namespace nsDOCX
