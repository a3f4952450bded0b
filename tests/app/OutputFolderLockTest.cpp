// An output folder is written by one command at a time, and a command
// cleans what a killed one left beside it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "output/CheckedFile.h"
#include "output/OutputFolder.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;
using namespace welltest::app;

namespace {

using welltest::testing::readFile;

class OutputFolderLock : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("welltest-folder-lock-" + std::to_string(getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(OutputFolderLock, ASecondWriterIsRefusedNamingTheHolderAndTheLockGoesWithTheFirst) {
    const fs::path target = dir_ / "out";
    {
        OutputFolder first(target);
        try {
            OutputFolder second(target);
            FAIL() << "a second writer of one folder was let in";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(target.string() + " is being written by another welltest command (process " +
                                   std::to_string(getpid())),
                      std::string::npos)
                << message;
            EXPECT_NE(message.find("choose another -o"), std::string::npos) << message;
        }
        writeCheckedFile(first.file("a.txt"), "a\n");
        first.commit();
    }
    EXPECT_FALSE(fs::exists(dir_ / ".out.lock")) << "the lock file outlived its command";
    OutputFolder again(target);  // free once the first is done
    again.commit();
    EXPECT_FALSE(fs::exists(target / "a.txt")) << "the program's own entry of the earlier output is replaced";
}

// The marker lists what the program wrote with its size and time: a file
// of the user's under a listed name (written over the program's, or named
// in an edited marker) is the user's, never deleted by a re-run.
TEST_F(OutputFolderLock, AUsersFileUnderAListedNameIsKept) {
    const fs::path target = dir_ / "out";
    const auto write = [&](const std::string& names) {
        OutputFolder folder(target);
        for (char c : names) writeCheckedFile(folder.file(std::string(1, c) + ".txt"), "welltest\n");
        folder.commit();
    };
    write("ab");
    std::ofstream(target / "a.txt") << "the user's own edit\n";
    std::ofstream(target / "notes.txt") << "the user's notes\n";
    std::ofstream(target / kOutputMarker, std::ios::app) << "notes.txt\n";
    EXPECT_THROW(write("ab"), std::runtime_error) << "the user's a.txt would have been replaced";
    EXPECT_EQ(readFile(target / "a.txt"), "the user's own edit\n");
    write("b");
    EXPECT_EQ(readFile(target / "a.txt"), "the user's own edit\n");
    EXPECT_EQ(readFile(target / "notes.txt"), "the user's notes\n");
    EXPECT_EQ(readFile(target / "b.txt"), "welltest\n");
}

// What a command killed while writing left: its staging folder (removed,
// unless its commit had begun: that one may hold the user's entries), an
// earlier output moved aside (removed, the target being in place), and
// names that only look alike (kept).
TEST_F(OutputFolderLock, LeftoversOfAKilledCommandAreRemoved) {
    const fs::path target = dir_ / "out";
    {
        OutputFolder first(target);
        first.commit();
    }
    const auto made = [&](const std::string& name, bool marker) {
        fs::create_directories(dir_ / name / "case");
        std::ofstream(dir_ / name / "case" / "wells.csv") << "t,p\n";
        if (marker) std::ofstream(dir_ / name / kOutputMarker) << "written by welltest\n";
    };
    made(".out.partial-AbC123", false);
    made(".out.partial-XyZ789", true);
    made(".out.old-QwE456", true);
    made(".out.partial-notes", false);
    made(".other.partial-AbC123", false);
    {
        OutputFolder next(target);
        next.commit();
    }
    EXPECT_FALSE(fs::exists(dir_ / ".out.partial-AbC123"));
    EXPECT_TRUE(fs::exists(dir_ / ".out.partial-XyZ789" / "case" / "wells.csv")) << "a commit under way is the user's to look at";
    EXPECT_FALSE(fs::exists(dir_ / ".out.old-QwE456"));
    EXPECT_TRUE(fs::exists(dir_ / ".out.partial-notes"));
    EXPECT_TRUE(fs::exists(dir_ / ".other.partial-AbC123"));
}

// A second run into a folder that a first is writing is refused, naming
// the first, and the folder holds the first's model. The first is held
// still (SIGSTOP) once its lock names it, so that the two overlap however
// loaded the machine: left to race, the first could end before the second
// starts, and then both succeed rightly.
TEST_F(OutputFolderLock, ASecondRunIntoAFolderBeingWrittenIsRefused) {
    for (const int rate : {40, 90}) {
        std::ofstream(dir_ / ("m" + std::to_string(rate) + ".json")) << R"({
          "reservoir": { "initialPressure": 30, "permeability": 50, "thickness": 10, "viscosity": 1,
                         "volumeFactor": 1.2, "porosity": 0.2, "totalCompressibility": 0.001 },
          "schedule": { "stepsPerDecade": 8 },
          "wells": [ { "name": "P1", "location": [0, 0], "storage": 0.05,
                       "flowPeriods": [ { "duration": 2, "rate": )" << rate << R"( }, { "duration": 2, "rate": 0 } ] } ],
          "boundary": { "shape": "circle", "radius": 300 } })";
    }
    const std::string out = (dir_ / "out").string();
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        const std::string log = (dir_ / "a.txt").string(), model = (dir_ / "m40.json").string();
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) dup2(fd, STDOUT_FILENO), dup2(fd, STDERR_FILENO);
        execl(WELLTEST_PROGRAM, WELLTEST_PROGRAM, "-q", "run", model.c_str(), "-o", out.c_str(), "--no-plots",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // The lock names its holder just after it is taken.
    const fs::path lock = dir_ / ".out.lock";
    bool named = false;
    for (int i = 0; i < 60000 && !named; ++i) {
        named = readFile(lock).find(" run ") != std::string::npos;
        if (!named) {
            int status = 0;
            if (waitpid(first, &status, WNOHANG) == first) FAIL() << "the first run ended before it was seen:\n" << readFile(dir_ / "a.txt");
            usleep(1000);
        }
    }
    ASSERT_TRUE(named) << "no lock naming the first run within 60 s";
    ASSERT_EQ(kill(first, SIGSTOP), 0);
    const std::string second = std::string(WELLTEST_PROGRAM) + " -q run " + (dir_ / "m90.json").string() + " -o " + out +
                               " --no-plots > " + (dir_ / "b.txt").string() + " 2>&1";
    const int refusedStatus = std::system(second.c_str());
    ASSERT_EQ(kill(first, SIGCONT), 0);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, 0), first);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(dir_ / "a.txt");
    EXPECT_NE(refusedStatus, 0);
    const std::string refused = readFile(dir_ / "b.txt");
    EXPECT_NE(refused.find("is being written by another welltest command (process " + std::to_string(first)),
              std::string::npos) << refused;
    EXPECT_NE(refused.find(" run "), std::string::npos) << "the holder's command line: " << refused;
    const std::string summary = readFile(dir_ / "out" / "summary.json");
    EXPECT_NE(summary.find("\"rate\": 40.0"), std::string::npos) << "the folder holds the model that was run:\n" << summary;
}

}  // namespace
