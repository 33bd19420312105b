// The programs start themselves again with the recogniser's thread limit:
// this test binary, which loads the same libraries, is run as a program
// would run and reports what the OpenMP runtime allows after the restart.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "convert/EngineBinding.h"

namespace {

constexpr const char* kProbeFile = "DOKUMO_THREAD_PROBE";

// The thread limit of the OpenMP runtime loaded in this process (Qt loads
// it); 0 when none is loaded.
int LoadedThreadLimit() {
    using TLimit = int (*)();
    const auto limit = reinterpret_cast<TLimit>(dlsym(RTLD_DEFAULT, "omp_get_thread_limit"));
    return limit ? limit() : 0;
}

// Run by RestartsWithTheLimit in a child process: notes the environment
// and the runtime's limit, then restarts as main does.
TEST(RecogniserThreads, DISABLED_Probe) {
    const char* path = std::getenv(kProbeFile);
    ASSERT_NE(path, nullptr);
    {
        const char* limit = std::getenv("OMP_THREAD_LIMIT");
        std::ofstream out(path, std::ios::app);
        out << (limit ? limit : "unset") << ' ' << LoadedThreadLimit() << '\n';
    }
    std::ifstream cmdline("/proc/self/cmdline");
    std::string all((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    std::vector<std::string> words;
    for (size_t start = 0; start < all.size();) {
        const size_t end = all.find('\0', start);
        words.push_back(all.substr(start, end - start));
        start = end == std::string::npos ? all.size() : end + 1;
    }
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    RestartWithRecogniserThreadLimit(argv.data());
}

TEST(RecogniserThreads, RestartsWithTheLimit) {
    char path[] = "/tmp/dokumo-thread-probe-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        unsetenv("OMP_THREAD_LIMIT");
        setenv(kProbeFile, path, 1);
        if (!std::freopen("/dev/null", "w", stdout)) _exit(126);
        execl("/proc/self/exe", "probe", "--gtest_also_run_disabled_tests",
              "--gtest_filter=RecogniserThreads.DISABLED_Probe", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream in(path);
    std::string before, after;
    int limitBefore = 0, limitAfter = 0;
    in >> before >> limitBefore >> after >> limitAfter;
    std::remove(path);
    // Started without a limit, the runtime Qt loaded allows many threads;
    // after the restart, one.
    EXPECT_EQ(before, "unset");
    EXPECT_GT(limitBefore, 1);
    EXPECT_EQ(after, "1");
    EXPECT_EQ(limitAfter, 1);
    // With the limit already set (a worker, or the user's choice) nothing
    // restarts: this process goes on.
    const char* own = std::getenv("OMP_THREAD_LIMIT");
    const std::string kept = own ? own : "";
    setenv("OMP_THREAD_LIMIT", "3", 1);
    char name[] = "unused";
    char* argv[] = {name, nullptr};
    RestartWithRecogniserThreadLimit(argv);
    EXPECT_STREQ(std::getenv("OMP_THREAD_LIMIT"), "3");
    if (own)
        setenv("OMP_THREAD_LIMIT", kept.c_str(), 1);
    else
        unsetenv("OMP_THREAD_LIMIT");
}

}  // namespace
