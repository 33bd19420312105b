// A private scratch folder for fuzz targets whose parser reads a file:
// created once per process, each input written to the same name.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

// "/dev/shm/dokumo-fuzz-XXXXXX" (memory-backed when available), else /tmp.
inline const std::string& ScratchFolder() {
    // Never destroyed: the exit handler below still needs it.
    static const std::string& folder = *new std::string([] {
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::string pattern = std::string(base) + "/dokumo-fuzz-XXXXXX";
            if (mkdtemp(pattern.data())) return pattern;
        }
        std::abort();
    }());
    static const bool cleanup = [] {
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ScratchFolder(), ignored);
        });
        return true;
    }();
    (void)cleanup;
    return folder;
}

// Writes `data` to `name` inside the scratch folder; returns the path.
inline std::string WriteScratch(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = ScratchFolder() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

}  // namespace fuzz
