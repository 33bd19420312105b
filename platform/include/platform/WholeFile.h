// Writing a file completely or not at all.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Writes `data` to a fresh temporary file beside `path` (created with
// O_EXCL, private until renamed), checks that every byte reached the disk
// and renames it over `path`; an existing file keeps its permission bits.
// On any failure (disk full, size limit, no folder) the temporary file is
// removed, `path` is left as it was, and false comes back with errno set.
bool WriteWholeFile(const std::string& path, std::string_view data);

}  // namespace platform
