#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "support/EngineCase.h"

using namespace welltest;
using namespace welltest::testing;

namespace {

// The wait line names the holder where it can: match what follows.
const std::string kWaitLine = "is using the shared-memory blocks; waiting for it to finish.\n";

// A run of a few tenths of a second: long enough for two started together
// to meet.
EngineCase wellCase(double rateTerm, int timeNodes = 60) {
    const int n = 30;
    EngineCase c = gridCase(n, n, 300.0, 300.0);
    c.diffusivity = 10.0;
    const int mid = 1 + n / 2 + (n / 2) * (n + 1);
    c.addWell({mid, mid + 1}, 1e6, rateTerm, 0.05);
    c.logarithmicTimes(0.001, 1.3, timeNodes);
    return c;
}

double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Watches a run's progress integer from another thread and notes when the
// first and the last step were seen to start.
class ProgressWatch {
public:
    explicit ProgressWatch(int lastStep, int readyFd = -1)
        : thread_([this, lastStep, readyFd] {
              int seen = 0;
              while (!done_.load()) {
                  const int p = std::atomic_ref<int>(progress).load(std::memory_order_relaxed);
                  if (p != seen) {
                      const double now = monotonicSeconds();
                      if (seen == 0) firstStep = now;
                      lastSeen = now;
                      if (p >= 3 && readyFd >= 0 && seen < 3) (void)!write(readyFd, "r", 1);
                      seen = p;
                      if (p == lastStep) lastStep_ = now;
                  }
                  std::this_thread::sleep_for(std::chrono::microseconds(50));
              }
          }) {}
    ~ProgressWatch() { stop(); }
    void stop() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
    }
    double lastStep() const { return lastStep_ > 0 ? lastStep_ : lastSeen; }

    int progress = 0;
    double firstStep = 0.0, lastSeen = 0.0;

private:
    double lastStep_ = 0.0;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

bool writeAll(int fd, const void* data, std::size_t bytes) {
    const char* p = static_cast<const char*>(data);
    while (bytes > 0) {
        const ssize_t n = write(fd, p, bytes);
        if (n <= 0) return false;
        p += n;
        bytes -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string readAll(int fd) {
    std::string out;
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    return out;
}

struct ChildRun {
    pid_t pid = -1;
    int results = -1;  // read end: first and last step times, then the history rows
    int output = -1;   // read end: the child's standard output
};

// Forks a process that waits for a byte on gate, runs c and reports back.
ChildRun startChild(const EngineCase& c, int gate) {
    int results[2], output[2];
    if (pipe(results) != 0 || pipe(output) != 0) return {};
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(results[0]);
        close(output[0]);
        dup2(output[1], STDOUT_FILENO);
        char go;
        if (read(gate, &go, 1) != 1) _exit(2);
        const int n = static_cast<int>(c.timeTable.size());
        ProgressWatch watch(n - 1);
        const PressureHistory history = c.run(&watch.progress);
        watch.stop();
        const double times[2] = {watch.firstStep, watch.lastStep()};
        bool ok = writeAll(results[1], times, sizeof times);
        for (const auto& row : history) ok = ok && writeAll(results[1], row.data(), row.size() * sizeof(double));
        std::fflush(stdout);
        _exit(ok ? 0 : 3);
    }
    close(results[1]);
    close(output[1]);
    return {pid, results[0], output[0]};
}

struct ChildResult {
    double firstStep = 0.0, lastStep = 0.0;
    PressureHistory history;
    std::string output;
    int status = -1;
};

ChildResult finish(const ChildRun& child, const EngineCase& c) {
    ChildResult r;
    const std::string bytes = readAll(child.results);
    r.output = readAll(child.output);
    close(child.results);
    close(child.output);
    waitpid(child.pid, &r.status, 0);
    const std::size_t columns = c.nodeCount() + 1, rows = c.timeTable.size();
    if (bytes.size() != 2 * sizeof(double) + rows * columns * sizeof(double)) return r;
    std::memcpy(&r.firstStep, bytes.data(), sizeof(double));
    std::memcpy(&r.lastStep, bytes.data() + sizeof(double), sizeof(double));
    r.history.assign(rows, std::vector<double>(columns));
    for (std::size_t j = 0; j < rows; ++j)
        std::memcpy(r.history[j].data(), bytes.data() + 2 * sizeof(double) + j * columns * sizeof(double),
                    columns * sizeof(double));
    return r;
}

double overlap(double a0, double a1, double b0, double b1) {
    return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
}

}  // namespace

TEST(RunLock, TwoThreadsStartedTogetherRunOneAfterTheOther) {
    const EngineCase first = wellCase(1.0), second = wellCase(2.5);
    const PressureHistory alone1 = first.run(), alone2 = second.run();

    PressureHistory together1, together2;
    std::latch start(2);
    ::testing::internal::CaptureStdout();
    std::thread a([&] { start.arrive_and_wait(); together1 = first.run(); });
    std::thread b([&] { start.arrive_and_wait(); together2 = second.run(); });
    a.join();
    b.join();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_GE(countOccurrences(out, kWaitLine), 1) << out;
    EXPECT_EQ(together1, alone1);
    EXPECT_EQ(together2, alone2);
}

// Two processes released at the same instant: the second waits for the
// first, the steps of the two never interleave, and each result equals that
// of a lone run.
TEST(RunLock, TwoProcessesStartedAtOnceGiveTheResultsOfLoneRuns) {
    const EngineCase first = wellCase(1.0), second = wellCase(2.5);
    const PressureHistory alone1 = first.run(), alone2 = second.run();

    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    const ChildRun c1 = startChild(first, gate[0]);
    const ChildRun c2 = startChild(second, gate[0]);
    close(gate[0]);
    ASSERT_GT(c1.pid, 0);
    ASSERT_GT(c2.pid, 0);
    ASSERT_EQ(write(gate[1], "gg", 2), 2);
    close(gate[1]);
    const ChildResult r1 = finish(c1, first), r2 = finish(c2, second);

    ASSERT_TRUE(WIFEXITED(r1.status) && WEXITSTATUS(r1.status) == 0) << r1.status;
    ASSERT_TRUE(WIFEXITED(r2.status) && WEXITSTATUS(r2.status) == 0) << r2.status;
    EXPECT_EQ(r1.history, alone1);
    EXPECT_EQ(r2.history, alone2);
    EXPECT_GE(countOccurrences(r1.output + r2.output, kWaitLine), 1) << r1.output << r2.output;
    // The watchers see the steps a little late; interleaved runs would share
    // nearly all their time.
    const double shorter = std::min(r1.lastStep - r1.firstStep, r2.lastStep - r2.firstStep);
    EXPECT_GT(shorter, 0.0);
    EXPECT_LT(overlap(r1.firstStep, r1.lastStep, r2.firstStep, r2.lastStep), 0.25 * shorter);
}

// The lock dies with its holder and the blocks it left are replaced: the
// next run neither hangs nor reads them.
TEST(RunLock, RunKilledPartWayBlocksNothing) {
    const EngineCase victim = wellCase(1.0, 400), next = wellCase(2.5);
    const PressureHistory alone = next.run();

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::fflush(stdout);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(ready[0]);
        ProgressWatch watch(399, ready[1]);
        victim.run(&watch.progress);
        _exit(0);  // not reached in time: killed first
    }
    close(ready[1]);
    pollfd waitReady{ready[0], POLLIN, 0};
    ASSERT_EQ(poll(&waitReady, 1, 60000), 1) << "the victim never started stepping";
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the victim ended before it was killed";

    alarm(120);  // a run that hung on the dead run's lock fails the test here
    const PressureHistory after = next.run();
    alarm(0);
    EXPECT_EQ(after, alone);
}
