#include "batch/ChildProcesses.h"

#include "batch/ChildLifetime.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>  // sigabbrev_np
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <system_error>
#include <thread>

namespace welltest::app {

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

pid_t spawn(const ProcessJob& job) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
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
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    std::vector<std::string> args = job.arguments;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child ends with this process, even one killed by SIGKILL.
    std::vector<std::string> environment = childEnvironment();
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::system_error(rc, std::generic_category(), "cannot start " + job.arguments[0]);
    return pid;
}

}  // namespace

ChildProcesses::~ChildProcesses() { stopAll(); }

void ChildProcesses::start(const ProcessJob& job, std::uint64_t ticket) {
    children_.push_back({ticket, spawn(job), Clock::now()});
}

std::vector<ChildProcesses::Ended> ChildProcesses::reap() {
    std::vector<Ended> ended;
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
    while (std::getline(in, line))
        if (line.find("welltest: error:") != std::string::npos) last = line.substr(line.find("error:") + 7);
    if (!last.empty()) return last;
    if (o.exited) return "exit status " + std::to_string(o.exitStatus);
    return std::string("killed by SIG") + sigabbrev_np(o.signal);
}

}  // namespace welltest::app
