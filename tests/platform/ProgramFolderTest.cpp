// Where the program keeps its writable files: a portable folder keeps them,
// a system-wide install sends them to the user's configuration folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ProgramFolder.h"

namespace fs = std::filesystem;

namespace {

class ProgramFolderTest : public ::testing::Test {
protected:
    // mkdtemp fills in the pattern in place and creates a fresh folder; HOME is saved before it is
    // pointed at the fake home, so every HOME-based expectation lies under m_root.
    void SetUp() override {
        char pattern[] = "/tmp/dokumo-folder-XXXXXX";
        m_root = mkdtemp(pattern);
        fs::create_directories(m_root + "/app");
        fs::create_directories(m_root + "/home");
        SaveVariable("HOME");
        SaveVariable("XDG_CONFIG_HOME");
        setenv("HOME", (m_root + "/home").c_str(), 1);
    }
    void TearDown() override {
        // Write permission comes back first, or remove_all could not delete inside a read-only app
        // folder.
        chmod((m_root + "/app").c_str(), 0755);
        std::error_code ec;
        fs::remove_all(m_root, ec);
        // Variables that were unset before the test are unset again rather than set to an empty
        // value.
        for (const auto& [name, value] : m_saved) {
            if (value.has_value())
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    void SaveVariable(const std::string& name) {
        const char* value = std::getenv(name.c_str());
        // An absent variable is recorded as nullopt so TearDown can tell it from one set to an
        // empty string.
        m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::string m_root;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_F(ProgramFolderTest, WritableFilesGoWhereTheInstallAllows) {
    const std::string app = m_root + "/app";
    const std::string config = m_root + "/config";
    struct {
        const char* name;
        bool marker;
        bool readOnly;
        const char* xdgConfig;  // nullptr: unset
        std::string expected;
    } const cases[] = {
        {"portable folder", false, false, config.c_str(), app + "/"},
        {"packaged folder, even when writable", true, false, config.c_str(), config + "/dokumo/"},
        {"packaged folder, no XDG_CONFIG_HOME", true, false, nullptr, m_root + "/home/.config/dokumo/"},
        {"read-only folder", false, true, "", m_root + "/home/.config/dokumo/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Root ignores permission bits, so a read-only folder would not push files elsewhere and
        // the case cannot be tested.
        if (c.readOnly && geteuid() == 0) {
            std::cout << "[ SKIPPED  ] " << c.name << ": root writes into a read-only folder\n";
            continue;
        }
        std::error_code ec;
        // Removing the target folders first lets the is_directory check prove that this call
        // created them.
        fs::remove_all(config, ec);
        fs::remove_all(m_root + "/home/.config", ec);
        // The temporary ofstream creates the marker empty and closes it at once.
        if (c.marker) std::ofstream(app + "/" + platform::kSystemInstallMarker);
        if (c.xdgConfig)
            setenv("XDG_CONFIG_HOME", c.xdgConfig, 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        chmod(app.c_str(), c.readOnly ? 0555 : 0755);

        EXPECT_EQ(platform::IsSystemInstall(app), c.marker);
        const std::string folder = platform::WritableDataFolder(app);
        EXPECT_EQ(folder, c.expected);
        EXPECT_TRUE(fs::is_directory(folder)) << "created on demand";
        // The folder must be writable again before the marker can be removed for the next case.
        chmod(app.c_str(), 0755);
        fs::remove(app + "/" + platform::kSystemInstallMarker, ec);
    }
}

}  // namespace
