// The running log and the library module counting beneath it.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "PackageTestSupport.h"
#include "frame/log/RunningLog.h"

using namespace nsDOCX;
using namespace nsDOCX::test;

namespace {

// Each level name is padded to the width of "INFORMATION:" (12 characters) and followed by a tab.
// The second case checks that an empty function name part and an empty message still give the " :
// 0 >> " skeleton. The third case checks that the largest 32-bit line number is printed in full
// and that a '%' in the message comes out as written.
TEST(RunningLog, LineFormat) {
    EXPECT_EQ(FormatRunningLogLine(kLogError, "nsDOCX::X::F", 39, "Bad."), "ERROR:      \tnsDOCX::X::F : 39 >> Bad.");
    EXPECT_EQ(FormatRunningLogLine(kLogInformation, "f", 0, ""), "INFORMATION:\tf : 0 >> ");
    EXPECT_EQ(FormatRunningLogLine(kLogError, "f", 4294967295u, "100% sure"),
              "ERROR:      \tf : 4294967295 >> 100% sure")
        << "the message is data, not a format";
}

TEST(RunningLog, WritesOneLineThroughTheLogLibrary) {
    TestLogFolder();
    LogCapture log;
    // The non-ASCII bytes in the message must reach the file unchanged. The static helper and a
    // temporary TRunningLog must write to the same captured output.
    EXPECT_TRUE(LogError("nsDOCX::Test::Write", 12, "first \xe4\xb8\xad"));
    EXPECT_TRUE(TRunningLog().Write(kLogInformation, "nsDOCX::Test::Write", 13, "second"));
    std::string lines = log.Lines();
    EXPECT_NE(lines.find("ERROR:      \tnsDOCX::Test::Write : 12 >> first \xe4\xb8\xad\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("INFORMATION:\tnsDOCX::Test::Write : 13 >> second\n"), std::string::npos) << lines;
    // Exactly two newlines means each call wrote one line and nothing else reached the capture.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2);
}

TEST(Module, CountsPerHandleAndToleratesAMissingLibrary) {
    // A library that cannot be opened leaves the module unloaded, and symbol lookups on it return
    // nullptr instead of failing.
    TModule missing("NoSuchLibrary.dll");
    EXPECT_FALSE(missing.Loaded());
    EXPECT_EQ(missing.Symbol("CreateHeapLog"), nullptr);

    const std::string path = DOKUMO_DIST "/libVH_HeapLog.so";
    void* handle = nullptr;
    {
        TModule first(path);
        ASSERT_TRUE(first.Loaded()) << dlerror();
        // The handle is kept past the scope of `first`, so the count can still be queried after
        // every module on it is gone.
        handle = first.Handle();
        EXPECT_NE(first.Symbol("CreateHeapLog"), nullptr);
        {
            // Both names must resolve to one handle, and the count is kept per handle rather than
            // per name, so it reaches 2 here.
            TModule second(DOKUMO_DIST "/VH_HeapLog.dll");  // the Windows name maps to the same library
            EXPECT_EQ(second.Handle(), handle);
            EXPECT_EQ(TModule::CountOf(handle), 2);
        }
        // The destructor of `second` gives back one count, and the destructor of `first` below
        // gives back the last one.
        EXPECT_EQ(TModule::CountOf(handle), 1);
    }
    EXPECT_EQ(TModule::CountOf(handle), 0);
}

}  // namespace
