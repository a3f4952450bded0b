// Child processes started from jobs and reaped as they end, without
// blocking: what a bounded pool of runs is built on, whether its jobs are
// all known at the start (runProcesses) or arrive while others run (a
// study whose cases are handed out by an MPI coordinator).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace welltest::app {

struct ProcessJob {
    std::vector<std::string> arguments;  // arguments[0]: the program, a path
    std::filesystem::path log;           // standard output and error of the child
    // The job is this program itself (arguments[0] is currentExecutable()):
    // it may run as a fork of this process through the registered entry
    // (setProgramEntry), without loading the program and its libraries
    // again, when this process has a single thread; otherwise, or without an
    // entry, it starts as a new process.
    bool sameProgram = false;
};

// The program's main, for jobs of the same program run as a fork of this
// process. A fork of a process of one thread is a whole copy of it, so the
// child may run anything; what a new process would not have inherited is
// undone first: descriptors marked close-on-exec are closed, the signals
// that the parent forwards get their default handlers, and the child's
// standard streams are the job's. The child ends by _exit with the entry's
// status, after flushing its standard streams, without this process's exit
// handlers.
using ProgramEntry = int (*)(int argc, char** argv);
void setProgramEntry(ProgramEntry entry);

struct ProcessOutcome {
    bool started = false;
    bool exited = false;     // ended by exit(); otherwise by `signal`
    int exitStatus = -1;
    int signal = 0;
    double seconds = 0.0;
    bool ok() const { return exited && exitStatus == 0; }
};

class ChildProcesses {
public:
    ChildProcesses() = default;
    // Children still running are stopped as by stopAll().
    ~ChildProcesses();
    ChildProcesses(const ChildProcesses&) = delete;
    ChildProcesses& operator=(const ChildProcesses&) = delete;

    // Starts the job with standard input from /dev/null and the default
    // handlers of SIGINT, SIGTERM and SIGHUP; `ticket` names it in reap().
    // Throws std::system_error when it cannot be started.
    void start(const ProcessJob& job, std::uint64_t ticket);

    struct Ended {
        std::uint64_t ticket;
        ProcessOutcome outcome;
    };
    // The children that have ended since the last call; does not wait.
    std::vector<Ended> reap();

    int running() const { return static_cast<int>(children_.size()); }

    // Sends the signal to every running child.
    void signalAll(int signal);

    // SIGTERM to every running child, SIGKILL to those still running after
    // `grace`, and waits for all; their outcomes are dropped.
    void stopAll(std::chrono::duration<double> grace = std::chrono::seconds(20));

private:
    struct Child {
        std::uint64_t ticket;
        pid_t pid;
        std::chrono::steady_clock::time_point start;
    };
    std::vector<Child> children_;
};

// What went wrong with a welltest child that did not end well: the last
// "welltest: error:" line of its log, else its exit status or signal.
std::string childFailure(const ProcessOutcome& outcome, const std::filesystem::path& log);

}  // namespace welltest::app
