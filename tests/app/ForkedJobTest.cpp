// A job of the program itself (ProcessJob::sameProgram) runs the registered
// entry in a fork of the caller when the caller has one thread, and starts
// as a new program when it has more. A fork must look to the job like the
// new process it replaces: its arguments, its log as standard output and
// error, none of the descriptors that exec would have closed, nothing of
// what the caller had buffered, and its exit status passed back.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "batch/ChildProcesses.h"

namespace fs = std::filesystem;
using namespace welltest::app;

namespace {

// The forked job: says what it was given and which of two descriptors it
// still holds, and ends with status 7.
int entry(int argc, char** argv) {
    std::cout << "entry:";
    for (int i = 1; i < argc; ++i) std::cout << ' ' << argv[i];
    std::cout << '\n';
    const bool closedOnExec = fcntl(std::atoi(argv[2]), F_GETFD) < 0;
    const bool inherited = fcntl(std::atoi(argv[3]), F_GETFD) >= 0;
    std::cout << (closedOnExec ? "close-on-exec closed" : "close-on-exec OPEN") << '\n';
    std::cerr << (inherited ? "inherited open" : "inherited CLOSED") << '\n';
    return 7;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

ProcessOutcome runToEnd(const ProcessJob& job) {
    ChildProcesses children;
    children.start(job, 1);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < limit) {
        for (const ChildProcesses::Ended& e : children.reap()) return e.outcome;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {};
}

class ForkedJob : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("welltest-forked-job-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

}  // namespace

// The two cases, each in a child of the test (a death test's fork has one
// thread, whatever threads the test program's libraries started); 0 when
// the job ran as it should.
namespace {

int runsTheEntryInAFork(const fs::path& log) {
    setProgramEntry(entry);
    const int cloexec = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int plain = open("/dev/null", O_RDONLY);
    std::cout << "buffered by the caller";  // not flushed: not the job's output
    ProcessJob job;
    job.arguments = {"/bin/false", "run", std::to_string(cloexec), std::to_string(plain)};
    job.log = log;
    job.sameProgram = true;
    const ProcessOutcome o = runToEnd(job);
    const std::string text = readFile(log);
    std::cerr << "status " << o.exitStatus << "\n" << text;
    const bool ok = o.exited && o.exitStatus == 7 &&
                    text.find("entry: run " + std::to_string(cloexec) + " " + std::to_string(plain)) == 0 &&
                    text.find("close-on-exec closed") != std::string::npos &&
                    text.find("inherited open") != std::string::npos &&
                    text.find("buffered by the caller") == std::string::npos;
    return ok ? 0 : 1;
}

int startsAnewBesideAThread(const fs::path& log) {
    setProgramEntry(entry);
    std::promise<void> release;
    std::thread other([f = release.get_future()]() mutable { f.wait(); });
    ProcessJob job;
    job.arguments = {"/bin/sh", "-c", "echo started anew; exit 3"};
    job.log = log;
    job.sameProgram = true;
    const ProcessOutcome o = runToEnd(job);
    release.set_value();
    other.join();
    const std::string text = readFile(log);
    std::cerr << "status " << o.exitStatus << "\n" << text;
    return o.exited && o.exitStatus == 3 && text == "started anew\n" ? 0 : 1;
}

}  // namespace

TEST_F(ForkedJob, RunsTheEntryWithItsArgumentsLogAndDescriptorsAsANewProcessWould) {
    EXPECT_EXIT(std::_Exit(runsTheEntryInAFork(dir_ / "log.txt")), testing::ExitedWithCode(0), "");
}

TEST_F(ForkedJob, StartsAsANewProgramWhenTheCallerHasAnotherThread) {
    EXPECT_EXIT(std::_Exit(startsAnewBesideAThread(dir_ / "log.txt")), testing::ExitedWithCode(0), "");
}
