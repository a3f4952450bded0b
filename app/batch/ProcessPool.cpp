/*
 * Works through the jobs in one polling loop on the calling thread: start children up to the
 * limit, collect those that have ended, report, sleep briefly. A job's index serves as its ticket,
 * so the outcomes stand in the order of the jobs, whatever order the children end in. The loop
 * ends when no job is left to start and no child is left running.
 */
#include "batch/ProcessPool.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace welltest::app {

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The flag can change while the pool runs, hence the atomic read; relaxed order is enough because
// no other data depends on it.
bool stopped(const int* stop) {
    return stop && std::atomic_ref<const int>(*stop).load(std::memory_order_relaxed) != 0;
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
    ChildProcesses children;
    PoolProgress progress;
    progress.total = static_cast<int>(jobs.size());
    const auto start = Clock::now();
    auto lastReport = start;
    const auto report = [&] {
        progress.running = children.running();
        progress.elapsedSeconds = since(start);
        lastReport = Clock::now();
        if (onChange) onChange(progress);
    };

    std::size_t next = 0;
    bool terminated = false;
    while (next < jobs.size() || children.running() > 0) {
        bool changed = false;
        // `terminated` keeps SIGTERM from being sent again on each turn while the children wind
        // down.
        if (stopped(stop) && !terminated) {
            children.signalAll(SIGTERM);
            terminated = true;
        }
        // The limit is at least 1: with 0 workers nothing would start and the loop would never
        // end.
        while (!stopped(stop) && next < jobs.size() && children.running() < std::max(workers, 1)) {
            try {
                children.start(jobs[next], next);
                outcomes[next].started = true;
            } catch (const std::exception&) {
                ++progress.done;  // could not be started: a failure of its own
                ++progress.failed;
            }
            ++next;
            changed = true;
        }
        // Gives up the jobs not yet started, so that the loop now waits for the running children
        // alone.
        if (stopped(stop)) next = jobs.size();
        for (const ChildProcesses::Ended& e : children.reap()) {
            outcomes[e.ticket] = e.outcome;
            ++progress.done;
            if (!e.outcome.ok()) ++progress.failed;
            changed = true;
        }
        if (changed || since(lastReport) >= 1.0) report();
        if (children.running() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    report();
    return outcomes;
}

}  // namespace welltest::app
