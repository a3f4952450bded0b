#include "batch/ProcessPool.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <system_error>
#include <thread>

extern char** environ;

namespace welltest::app {

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

bool stopped(const int* stop) {
    return stop && std::atomic_ref<const int>(*stop).load(std::memory_order_relaxed) != 0;
}

pid_t spawn(const ProcessJob& job) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, job.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The child starts with the default handlers: the pool forwards the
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
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::system_error(rc, std::generic_category(), "cannot start " + job.arguments[0]);
    return pid;
}

}  // namespace

std::filesystem::path currentExecutable() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) throw std::runtime_error("cannot find the running program: " + ec.message());
    return self;
}

std::vector<ProcessOutcome> runProcesses(const std::vector<ProcessJob>& jobs, int workers,
                                         const std::function<void(const PoolProgress&)>& onChange,
                                         const int* stop) {
    std::vector<ProcessOutcome> outcomes(jobs.size());
    struct Running {
        std::size_t job;
        pid_t pid;
        Clock::time_point start;
    };
    std::vector<Running> running;
    PoolProgress progress;
    progress.total = static_cast<int>(jobs.size());
    const auto start = Clock::now();
    auto lastReport = start;
    const auto report = [&] {
        progress.running = static_cast<int>(running.size());
        progress.elapsedSeconds = since(start);
        lastReport = Clock::now();
        if (onChange) onChange(progress);
    };

    std::size_t next = 0;
    bool terminated = false;
    while (next < jobs.size() || !running.empty()) {
        bool changed = false;
        if (stopped(stop) && !terminated) {
            for (const Running& r : running) kill(r.pid, SIGTERM);
            terminated = true;
        }
        while (!stopped(stop) && next < jobs.size() && static_cast<int>(running.size()) < std::max(workers, 1)) {
            try {
                running.push_back({next, spawn(jobs[next]), Clock::now()});
                outcomes[next].started = true;
            } catch (const std::exception&) {
                ++progress.done;  // could not be started: a failure of its own
                ++progress.failed;
            }
            ++next;
            changed = true;
        }
        if (stopped(stop)) next = jobs.size();
        for (std::size_t i = 0; i < running.size();) {
            int status = 0;
            const pid_t rc = waitpid(running[i].pid, &status, WNOHANG);
            if (rc == 0 || (rc < 0 && errno == EINTR)) {
                ++i;
                continue;
            }
            ProcessOutcome& o = outcomes[running[i].job];
            o.seconds = since(running[i].start);
            if (rc > 0 && WIFEXITED(status)) {
                o.exited = true;
                o.exitStatus = WEXITSTATUS(status);
            } else if (rc > 0 && WIFSIGNALED(status)) {
                o.signal = WTERMSIG(status);
            }
            ++progress.done;
            if (!o.ok()) ++progress.failed;
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
        }
        if (changed || since(lastReport) >= 1.0) report();
        if (!running.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    report();
    return outcomes;
}

}  // namespace welltest::app
