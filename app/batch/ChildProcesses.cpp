/*
 * Turns a job into a running child and, once that child ends, into an outcome. A job of this same
 * program is forked and calls the registered entry when one is set and the process has a single
 * thread; otherwise it goes through posix_spawn. On both ways the child gets the job's log as
 * output, /dev/null as input and this process's id in its environment. Its pid then stays in
 * children_ until reap() collects it, and stopAll(), which the destructor calls, waits by calling
 * reap() in a loop.
 */
#include "batch/ChildProcesses.h"

#include "batch/ChildLifetime.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>  // sigabbrev_np
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <system_error>
#include <thread>

namespace welltest::app {

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Null until setProgramEntry() is called; until then jobs marked sameProgram are spawned too.
ProgramEntry programEntry = nullptr;

// Whether this process has one thread (/proc/self/status): a fork of a
// process with others holds their locks in whatever state they were.
bool singleThreaded() {
    // "Threads:" has 8 characters, so atoi starts at the blank before the count. An unreadable
    // file or a missing line gives false, which selects posix_spawn.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8) == 1;
    return false;
}

// In the forked child: what exec would have closed.
void closeOnExecDescriptors() {
    DIR* folder = opendir("/proc/self/fd");
    if (!folder) return;
    const int own = dirfd(folder);
    // Collected first and closed after the listing, so that the folder does not change while
    // readdir walks it. The listing's own descriptor is left to closedir().
    std::vector<int> close;
    while (const dirent* e = readdir(folder)) {
        char* end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0' || fd == own) continue;
        const int flags = fcntl(static_cast<int>(fd), F_GETFD);
        if (flags >= 0 && (flags & FD_CLOEXEC)) close.push_back(static_cast<int>(fd));
    }
    closedir(folder);
    for (int fd : close) ::close(fd);
}

// Each path ends in _exit: returning would unwind the parent's copied stack, where the copied
// ChildProcesses would send SIGTERM to the sibling runs.
[[noreturn]] void runForked(const ProcessJob& job, pid_t parent) {
    closeOnExecDescriptors();
    const int log = open(job.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (log < 0 || input < 0 || dup2(log, STDOUT_FILENO) < 0 || dup2(log, STDERR_FILENO) < 0 ||
        dup2(input, STDIN_FILENO) < 0)
        _exit(127);
    // A descriptor from 0 to 2 is itself a standard stream here and must stay open.
    if (log > STDERR_FILENO) close(log);
    if (input > STDERR_FILENO) close(input);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
    // The parent's id was taken before the fork; getppid() here could already name another process
    // if the parent has died. endWithParent() compares the two.
    setenv(kParentVariable, std::to_string(static_cast<long>(parent)).c_str(), 1);
    std::vector<std::string> args = job.arguments;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int status = 127;
    try {
        status = programEntry(static_cast<int>(args.size()), argv.data());
    } catch (...) {
        status = 70;
    }
    // _exit does not flush, so output still buffered would be missing from the log.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    _exit(status);
}

pid_t forkProgram(const ProcessJob& job) {
    // Whatever this process has buffered is its own, not the child's.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) throw std::system_error(errno, std::generic_category(), "cannot start " + job.arguments[0]);
    if (pid == 0) runForked(job, parent);
    return pid;
}

pid_t spawn(const ProcessJob& job) {
    if (job.sameProgram && programEntry && singleThreaded()) return forkProgram(job);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the order added: the log is opened first, then shared with standard
    // error, so both write at one file offset and do not overwrite each other.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, job.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The child starts with the default handlers: the parent forwards the
    // signals it receives itself.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGHUP);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without this flag the set of signals above is ignored. A signal that this process ignores
    // would then stay ignored in the child, since exec resets handlers only.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    // argv and envp point into these strings, so args and environment must outlive the call and
    // not grow once the pointers are taken.
    std::vector<std::string> args = job.arguments;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child ends with this process, even one killed by SIGKILL.
    std::vector<std::string> environment = childEnvironment();
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns the error number instead of setting errno, hence rc in the exception. It
    // does not search PATH: argv[0] is used as a path.
    const int rc = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::system_error(rc, std::generic_category(), "cannot start " + job.arguments[0]);
    return pid;
}

}  // namespace

void setProgramEntry(ProgramEntry entry) { programEntry = entry; }

ChildProcesses::~ChildProcesses() { stopAll(); }

void ChildProcesses::start(const ProcessJob& job, std::uint64_t ticket) {
    // If spawn() throws, nothing is added. The clock is read after it returns.
    children_.push_back({ticket, spawn(job), Clock::now()});
}

std::vector<ChildProcesses::Ended> ChildProcesses::reap() {
    std::vector<Ended> ended;
    // i moves on only past a child that stays. With three children and the second ended, i = 1
    // erases it and the third is looked at next, again at i = 1.
    for (std::size_t i = 0; i < children_.size();) {
        int status = 0;
        const pid_t rc = waitpid(children_[i].pid, &status, WNOHANG);
        if (rc == 0 || (rc < 0 && errno == EINTR)) {
            ++i;
            continue;
        }
        ProcessOutcome o;
        o.started = true;
        o.seconds = since(children_[i].start);
        // A waitpid error other than EINTR also removes the child, with exited left false, so
        // stopAll() cannot loop on it forever.
        if (rc > 0 && WIFEXITED(status)) {
            o.exited = true;
            o.exitStatus = WEXITSTATUS(status);
        } else if (rc > 0 && WIFSIGNALED(status)) {
            o.signal = WTERMSIG(status);
        }
        ended.push_back({children_[i].ticket, o});
        children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return ended;
}

void ChildProcesses::signalAll(int signal) {
    // A pid here has not been waited for yet, so the kernel cannot have given it to another
    // process.
    for (const Child& c : children_) kill(c.pid, signal);
}

void ChildProcesses::stopAll(std::chrono::duration<double> grace) {
    if (children_.empty()) return;
    signalAll(SIGTERM);
    const auto start = Clock::now();
    bool killed = false;
    while (!children_.empty()) {
        reap();
        if (children_.empty()) break;
        // SIGKILL goes out once; the loop then keeps polling until the last child is reaped.
        if (!killed && Clock::now() - start > grace) {
            signalAll(SIGKILL);
            killed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string childFailure(const ProcessOutcome& o, const std::filesystem::path& log) {
    std::ifstream in(log);
    std::string line, last;
    // The last such line wins. The 7 skips "error:" and a blank: "welltest: error: no mesh" gives
    // "no mesh".
    while (std::getline(in, line))
        if (line.find("welltest: error:") != std::string::npos) last = line.substr(line.find("error:") + 7);
    if (!last.empty()) return last;
    if (o.exited) return "exit status " + std::to_string(o.exitStatus);
    // sigabbrev_np returns the name without its prefix: SEGV becomes "killed by SIGSEGV".
    return std::string("killed by SIG") + sigabbrev_np(o.signal);
}

}  // namespace welltest::app
