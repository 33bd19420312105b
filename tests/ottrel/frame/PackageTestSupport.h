// Helpers of the package tests: record reset, temporary folders, byte
// comparison with the first difference, ZIP listing through minizip.
#pragma once

#include <gtest/gtest.h>
#include <unzip.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/package/Records.h"

namespace nsDOCX::test {

inline void ResetPackageRecords() {
    CPartNames::Instance().Clear();
    CRelationshipRegistry::Instance().Clear();
    CImageKindSet::Instance().kinds.clear();
    CSharedDocument::Instance().Clear();
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string GoldenPath(const std::string& name) {
    return std::string(DOKUMO_TEST_DATA) + "/frame/golden/" + name;
}

// Empty when equal; otherwise the first differing offset with the text
// around it on both sides.
inline std::string FirstDifference(const std::string& actual, const std::string& expected) {
    if (actual == expected) return {};
    size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
    size_t from = i > 40 ? i - 40 : 0;
    std::ostringstream msg;
    msg << "first difference at offset " << i << " (sizes " << actual.size() << " and " << expected.size()
        << ")\n  actual:   [" << actual.substr(from, 100) << "]\n  expected: [" << expected.substr(from, 100)
        << "]";
    return msg.str();
}

// A fresh folder below $TMPDIR (or /tmp), removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/ottrel_test_XXXXXX";
        if (mkdtemp(pattern.data())) m_path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

struct ZipEntry {
    std::string name;
    int method = -1;      // 0 stored, 8 deflate
    unsigned year = 0;    // of the entry's date
    std::string data;
};

// Entries in archive order; empty when the file is no ZIP archive.
inline std::vector<ZipEntry> ReadZip(const std::string& path) {
    std::vector<ZipEntry> entries;
    unzFile zip = unzOpen64(path.c_str());
    if (!zip) return entries;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        char name[1024] = {};
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        ZipEntry e{name, static_cast<int>(info.compression_method), info.tmu_date.tm_year, {}};
        if (unzOpenCurrentFile(zip) == UNZ_OK) {
            char buf[8192];
            int n;
            while ((n = unzReadCurrentFile(zip, buf, sizeof buf)) > 0) e.data.append(buf, static_cast<size_t>(n));
            unzCloseCurrentFile(zip);
        }
        entries.push_back(std::move(e));
    }
    unzClose(zip);
    return entries;
}

inline std::vector<std::string> SortedNames(const std::vector<ZipEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
}

inline std::vector<std::string> FolderListing(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace nsDOCX::test

#include <dlfcn.h>

namespace nsDOCX::test {

// The log folder of this test process: DOKUMO_LOG_DIR is set and the log
// library loaded from the build's program folder before its first use, so
// the running log of the code under test lands here.
inline const std::string& TestLogFolder() {
    static const std::string folder = [] {
        static TempFolder logs;
        setenv("DOKUMO_LOG_DIR", logs.Path().c_str(), 1);
        // Kept loaded for the whole process; TModule finds it by its name.
        dlopen(DOKUMO_DIST "/libVH_HeapLog.so", RTLD_NOW | RTLD_GLOBAL);
        return logs.Path();
    }();
    return folder;
}

// Fixes the log folder before the first test of the process runs, so which
// test logs first does not matter.
class TLogFolderEnvironment : public ::testing::Environment {
public:
    void SetUp() override { TestLogFolder(); }
};
inline ::testing::Environment* const kLogFolderEnvironment =
    ::testing::AddGlobalTestEnvironment(new TLogFolderEnvironment);

inline std::string LogText() { return ReadBytes(TestLogFolder() + "/log.txt"); }

// Log lines appended while the object lives.
class LogCapture {
public:
    LogCapture() : m_start(LogText().size()) {}
    std::string Lines() const { return LogText().substr(m_start); }

private:
    size_t m_start;
};

}  // namespace nsDOCX::test
