// A signal in the middle of a run ends it cleanly: exit status 128 + signal,
// no shared-memory block left, no partial or temporary folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the child runs
// with the test's own environment.
extern char** environ;

namespace {

// Matches the stem anywhere in the name, so a leftover with something added before or after it is
// found too. Looks at the folder's own entries, not below them.
std::vector<std::string> leftovers(const fs::path& dir, const std::string& stem) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().find(stem) != std::string::npos)
            found.push_back(entry.path().filename().string());
    return found;
}

struct Case {
    int signal;
    int status;
};

// "SIGINT -> 130" in the test log, not a dump of its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << "SIG" << sigabbrev_np(c.signal) << " -> " << c.status; }

class Interrupt : public testing::TestWithParam<Case> {};

TEST_P(Interrupt, MidRunLeavesNothingBehind) {
    const Case c = GetParam();
    // The process id and the signal number keep test processes and cases that run side by side out
    // of each other's folders.
    const fs::path dir = fs::temp_directory_path() / ("welltest-interrupt-" + std::to_string(getpid()) + "-" +
                                                      std::to_string(c.signal));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path out = dir / "result";
    std::vector<std::string> args = {WELLTEST_PROGRAM, "-q", "run", WELLTEST_EXAMPLES_DIR "/vertical-well.json",
                                     "-o", out.string(), "--private-blocks"};
    // The pointers lead into the strings of args, so args must stay unchanged until the spawn has
    // returned.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);

    // Wait until the run's own blocks exist: the library is stepping.
    const std::string block = "MYSHARE_P.run-" + std::to_string(pid);
    // The limit turns a run that never creates its block into a failed assertion instead of an
    // endless wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!fs::exists(fs::path("/dev/shm") / block) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(fs::exists(fs::path("/dev/shm") / block)) << "the run never started stepping";
    ASSERT_EQ(kill(pid, c.signal), 0);
    int status = 0;
    // Waiting comes before the checks below: they may only look once the process has ended and had
    // its chance to tidy up.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);

    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself, not cleanly";
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    // Searches for the run's suffix and not one block's name, so that any block of this process
    // counts.
    EXPECT_TRUE(leftovers("/dev/shm", ".run-" + std::to_string(pid)).empty());
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(leftovers(dir, "result").empty()) << "a partial folder is left";
    fs::remove_all(dir);
}

// The statuses follow from the signal numbers: 128 + 2, 128 + 15 and 128 + 1.
INSTANTIATE_TEST_SUITE_P(Signals, Interrupt,
                         testing::Values(Case{SIGINT, 130}, Case{SIGTERM, 143}, Case{SIGHUP, 129}),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(sigabbrev_np(info.param.signal));
                         });

}  // namespace
