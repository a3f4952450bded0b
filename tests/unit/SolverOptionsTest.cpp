// The entries with options: private block sets side by side, cancellation,
// the line sink, the report, and the run lock's wait and timeout.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <welltest/welltest.h>

#include "fem/RunLock.h"
#include "fem/SystemBlocks.h"
#include "meshing/NetgenMesh.h"
#include "support/EngineCase.h"
#include "support/ModelRecords.h"
#include "support/SquareMeshes.h"

using namespace welltest;
using namespace welltest::testing;
using welltest::meshing::NetgenMesh;

namespace {

// A 200 m square with a 0.1 m well at its centre, 100 h of production then
// a build-up: about 80 time nodes.
SolverCase squareWithWell(double rate = 100.0) {
    SolverCase c;
    c.wells.push_back(verticalWell(0, 0, 0.1, {{50, rate}, {50, 0}}));
    c.boundary.shape = 1;
    // The four edges run anticlockwise, each starting where the one before ends, and the last
    // closes the square.
    c.boundary.edges = {edge(-100, -100, 100, -100, 0), edge(100, -100, 100, 100),
                        edge(100, 100, -100, 100), edge(-100, 100, -100, -100)};
    return c;
}

void run(SolverCase& c, const SolverOptions* options) {
    // Inputs, results and the progress integer all belong to c, so runs on different cases share
    // nothing here but the mesh.
    singlePhaseSolverNgmeshWithOptions(options, c.stepsPerDecade, 0, c.firstTime, &c.reservoir,
                                       squareMesh().get(), &c.wells, &c.zones, &c.barriers, &c.segments,
                                       &c.boundary, &c.timeSlices, &c.progressStep, &c.timeNodeCount);
}

std::vector<double> wellPressures(const SolverCase& c) {
    std::vector<double> p;
    for (const DataPoint& d : c.wells[0].history) p.push_back(d.y);
    return p;
}

struct Lines {
    std::vector<std::string> lines;
    // A static member, since the option takes a plain function pointer; the object travels as
    // context. The length is passed on, so the text need not end in a null.
    static void sink(void* context, const char* line, std::size_t length) {
        static_cast<Lines*>(context)->lines.emplace_back(line, length);
    }
};

bool blockExists(const std::string& name) {
    // Without O_CREAT, asking does not make the block. A failure to open it for any reason counts
    // as absence.
    const int fd = shm_open(name.c_str(), O_RDONLY, 0);
    if (fd < 0) return false;
    close(fd);
    return true;
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

TEST(SolverOptions, DefaultOptionsAreThePlainEntry) {
    SolverCase plain = squareWithWell(), withOptions = squareWithWell();
    ::testing::internal::CaptureStdout();
    singlePhaseSolverNgmesh(plain.stepsPerDecade, 0, plain.firstTime, &plain.reservoir, squareMesh().get(),
                            &plain.wells, &plain.zones, &plain.barriers, &plain.segments, &plain.boundary,
                            &plain.timeSlices, &plain.progressStep, &plain.timeNodeCount);
    const SolverOptions defaults;
    run(withOptions, &defaults);
    // Runs on the default blocks take turns with those of other processes, so a wait line may or
    // may not appear and must not decide the test.
    const std::string out = withoutWaitLines(::testing::internal::GetCapturedStdout());
    EXPECT_EQ(out, "singlePhaseSolverNgMesh\nsinglePhaseSolverNgMesh\n");
    EXPECT_EQ(wellPressures(plain), wellPressures(withOptions));
    EXPECT_EQ(plain.timeNodeCount, withOptions.timeNodeCount);
}

// Lines go to the sink of their own run, nothing to standard output, and the
// report tells what the run did.
TEST(SolverOptions, SinkTakesTheLinesAndTheReportTellsTheRun) {
    SolverCase c = squareWithWell();
    // The options hold bare pointers to the lines and the report, so both must live until the run
    // returns.
    Lines lines;
    RunReport report;
    SolverOptions options;
    options.blockSet = "sink-test";
    options.lineSink = &Lines::sink;
    options.lineSinkContext = &lines;
    options.report = &report;
    ::testing::internal::CaptureStdout();
    run(c, &options);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    ASSERT_FALSE(lines.lines.empty());
    EXPECT_EQ(lines.lines[0], "singlePhaseSolverNgMesh");
    EXPECT_EQ(report.timeNodeCount, c.timeNodeCount);
    // The first time node is the initial state and needs no step.
    EXPECT_EQ(report.stepsComputed, c.timeNodeCount - 1);
    EXPECT_EQ(report.nodeCount, squareMesh().nodeCount());
    // A node's matrix row holds its neighbours as well as itself, so there are more entries than
    // nodes.
    EXPECT_GT(report.entryCount, report.nodeCount);
    EXPECT_FALSE(report.cancelled);
    EXPECT_EQ(report.failedSolves, 0);
    EXPECT_GE(report.factorisations, 1);
}

// A cancel flag raised part-way stops the run before its next step: the
// results hold the nodes computed, and no block is left behind.
TEST(SolverOptions, CancelledRunReturnsWhatItComputedAndReleasesItsBlocks) {
    SolverCase whole = squareWithWell(), cancelled = squareWithWell();
    SolverOptions options;
    options.blockSet = "cancel-test";
    ::testing::internal::CaptureStdout();
    // The reference run uses the same block set but ends before the second begins, so the two
    // never compete for it.
    run(whole, &options);

    int cancel = 0;
    RunReport report;
    // Set after the reference run, which therefore cannot be cancelled.
    options.cancel = &cancel;
    options.report = &report;
    std::atomic<bool> done{false};
    std::thread watcher([&] {
        while (!done && std::atomic_ref<int>(cancelled.progressStep).load() < 10) std::this_thread::yield();
        // The flag is a plain int that two threads touch, hence the atomic access. The store also
        // happens when the run has already ended, and then has no effect.
        std::atomic_ref<int>(cancel).store(1);
    });
    run(cancelled, &options);
    // Frees the watcher if the run returned before step 10; without it the join could wait for
    // ever.
    done = true;
    watcher.join();
    ::testing::internal::GetCapturedStdout();

    EXPECT_TRUE(report.cancelled);
    // Step 10 was seen to start, so nine were complete. The flag may be noticed some steps later,
    // so the count is bounded and not fixed.
    ASSERT_GE(report.stepsComputed, 9);
    // A run that reached its end would prove nothing about stopping early.
    ASSERT_LT(report.stepsComputed, whole.timeNodeCount - 1);
    EXPECT_EQ(cancelled.timeNodeCount, report.stepsComputed + 1);
    EXPECT_EQ(static_cast<int>(cancelled.timeSlices.size()), cancelled.timeNodeCount);
    const std::vector<double> all = wellPressures(whole), part = wellPressures(cancelled);
    ASSERT_EQ(static_cast<int>(part.size()), cancelled.timeNodeCount);
    // The shortened history must be an exact beginning of the whole one: cancelling drops nodes
    // but does not alter those already computed.
    EXPECT_EQ(part, std::vector<double>(all.begin(), all.begin() + part.size()));
    for (const char* name : {kXaBlockName, kAsubBlockName, kABlockName, kBBlockName, kPBlockName})
        EXPECT_FALSE(blockExists(blockName(name, "cancel-test"))) << name;
}

// Runs of distinct block sets go side by side: four started together overlap
// in time, and each equals its lone run.
TEST(SolverOptions, DistinctBlockSetsRunSideBySide) {
    const int n = 4;
    std::vector<SolverCase> alone, together;
    for (int i = 0; i < n; ++i) {
        // Rates of 50, 75, 100 and 125 give each run its own pressures, so results mixed up
        // between block sets would not match.
        alone.push_back(squareWithWell(50.0 + 25.0 * i));
        together.push_back(squareWithWell(50.0 + 25.0 * i));
    }
    std::vector<std::string> sets;
    for (int i = 0; i < n; ++i) sets.push_back("side-" + std::to_string(i));
    ::testing::internal::CaptureStdout();
    for (int i = 0; i < n; ++i) {
        SolverOptions options;
        options.blockSet = sets[i].c_str();
        // The lone runs go one after another under the names used again below, which also shows
        // that a set can be reused once its run has ended.
        run(alone[i], &options);
    }

    // Sized beforehand, so that each thread writes an element of its own and needs no lock.
    std::vector<double> started(n), finished(n);
    const auto origin = std::chrono::steady_clock::now();
    std::latch start(n);
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
        threads.emplace_back([&, i] {
            SolverOptions options;
            options.blockSet = sets[i].c_str();
            // Holds the threads until all four are here; otherwise an early one might finish
            // before a late one had begun.
            start.arrive_and_wait();
            started[i] = seconds(origin);
            run(together[i], &options);
            finished[i] = seconds(origin);
        });
    for (std::thread& t : threads) t.join();
    const std::string out = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(out.find("waiting for it to finish"), std::string::npos) << out;
    for (int i = 0; i < n; ++i) EXPECT_EQ(wellPressures(together[i]), wellPressures(alone[i])) << i;
    // Every run started before any finished: they were under way together.
    EXPECT_LT(*std::max_element(started.begin(), started.end()),
              *std::min_element(finished.begin(), finished.end()));
}

TEST(SolverOptions, BadBlockSetIsRefused) {
    // The set becomes part of the names of shared-memory objects, so path characters, blanks and
    // letters outside ASCII are turned down.
    for (const char* set : {"../x", "a b", "a/b", "ünï"}) {
        SolverCase c = squareWithWell();
        SolverOptions options;
        options.blockSet = set;
        Lines lines;
        options.lineSink = &Lines::sink;
        options.lineSinkContext = &lines;
        run(c, &options);
        EXPECT_EQ(c.timeNodeCount, 0) << set;
        EXPECT_TRUE(c.timeSlices.empty()) << set;
        // The entry's own line comes first and the refusal second. This must be an ASSERT, because
        // the checks after it index the second line.
        ASSERT_EQ(lines.lines.size(), 2u) << set;
        EXPECT_NE(lines.lines[1].find("block set"), std::string::npos) << lines.lines[1];
    }
}

// A lock held by another process: the waiting run says so at once, naming
// the holder, and gives up after its timeout with nothing computed.
TEST(SolverOptions, WaitOnAHeldLockIsAnnouncedAtOnceAndTimesOut) {
    const std::string set = "lock-test";
    // One pipe tells the parent that the lock is taken, the other tells the child when to let go.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    // Empties the buffer before the fork, or the child would inherit a copy of pending output.
    std::fflush(stdout);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // Taken before the ready byte is written, so the run below cannot get to the lock first.
        RunLock lock(blockName(kRunLockName, set), -1.0, nullptr);
        (void)!write(ready[1], "r", 1);
        char c;
        (void)!read(release[0], &c, 1);
        // _exit skips the destructors, so the lock is not released in the usual way: the kernel
        // drops it with the process, but the object's name remains.
        _exit(lock.held() ? 0 : 1);
    }
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);

    struct Timed {
        std::vector<std::pair<double, std::string>> lines;
        // The clock starts when the object is made, just before the run, so the line times and the
        // total share one origin.
        std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();
        static void sink(void* context, const char* line, std::size_t length) {
            auto* t = static_cast<Timed*>(context);
            t->lines.emplace_back(seconds(t->origin), std::string(line, length));
        }
    } timed;
    SolverCase c = squareWithWell();
    RunReport report;
    SolverOptions options;
    options.blockSet = set.c_str();
    options.lockTimeoutSeconds = 2.0;
    options.lineSink = &Timed::sink;
    options.lineSinkContext = &timed;
    options.report = &report;
    run(c, &options);
    // Read before the holder is let go, so the run must have given up by itself and not been
    // handed the lock.
    const double total = seconds(timed.origin);
    (void)!write(release[1], "g", 1);
    int status = 0;
    waitpid(holder, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_TRUE(report.lockTimedOut);
    EXPECT_EQ(c.timeNodeCount, 0);
    EXPECT_TRUE(c.wells[0].history.empty());
    // The origin lies before the wait began, so the total cannot be less than the timeout of 2 s.
    EXPECT_GE(total, 2.0);
    ASSERT_GE(timed.lines.size(), 2u);
    const auto& [gaveUpAt, gaveUp] = timed.lines.back();
    EXPECT_NE(gaveUp.find("gave up waiting"), std::string::npos) << gaveUp;
    bool announced = false;
    // Searches for the holder's process number too, so a notice that names the wrong process does
    // not count. The required gap of 1.5 s leaves half a second of the timeout for delays.
    for (const auto& [at, line] : timed.lines)
        if (line.find("process " + std::to_string(holder) + ") is using the shared-memory blocks") !=
            std::string::npos) {
            announced = true;
            // Announced when the wait began, the whole timeout before the
            // run gave up, not at its end.
            EXPECT_GE(gaveUpAt - at, 1.5);
        }
    EXPECT_TRUE(announced);
    shm_unlink(blockName(kRunLockName, set).c_str());  // the holder ended without releasing it
}

// Another user's object under the lock's name, held by its owner for ever,
// is not used: the run locks an object of its own, says so, and runs. Needs
// root, to create the object as another user.
TEST(SolverOptions, LockSquattedByAnotherUserDoesNotBlock) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make an object of another user";
    const std::string name = blockName(kRunLockName, "squat-test");
    // Removes what an interrupted earlier run may have left, so that the child creates the object
    // and owns it.
    shm_unlink(name.c_str());
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    std::fflush(stdout);
    const pid_t squatter = fork();
    ASSERT_GE(squatter, 0);
    if (squatter == 0) {
        // The group goes first: once the user id is given up, the process may no longer change its
        // group.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        const int fd = shm_open(name.c_str(), O_CREAT | O_RDWR, 0644);
        // The lock belongs to the open descriptor, which stays open until the child exits.
        if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
        (void)!write(ready[1], "r", 1);
        char c;
        (void)!read(release[0], &c, 1);
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);

    ::testing::internal::CaptureStdout();
    // Both start at the opposite of what is expected, so the checks cannot pass on untouched
    // values.
    bool held = false, timedOut = true;
    {
        // The inner scope ends the lock's life before the checks, which the last of them needs.
        // The timeout of 1 s turns a wait on the other user's lock into a failed check and not a
        // hang.
        RunLock lock(name, 1.0, nullptr);
        held = lock.held();
        timedOut = lock.timedOut();
    }
    const std::string out = ::testing::internal::GetCapturedStdout();
    (void)!write(release[1], "g", 1);
    int status = 0;
    waitpid(squatter, &status, 0);
    // Status 1 means that the child could not create or lock the object, 2 that it could not
    // change its user.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(held);
    EXPECT_FALSE(timedOut);
    EXPECT_NE(out.find("belongs to another user"), std::string::npos) << out;
    // The object the run locked instead bears the same name with the user id appended, 0 for root.
    EXPECT_FALSE(blockExists(name + ".uid0")) << "released with the lock";
    // The other user's object outlives the process that made it and has to be removed by name.
    shm_unlink(name.c_str());
}

// Another user's live blocks under the run's names are never removed (a run
// as root could): the run works in blocks of its own, says so, gives the
// results of a run without them, and removes only what it created. Needs
// root, to create the objects as another user.
TEST(SolverOptions, BlocksOfAnotherUserAreLeftAndWorkedAround) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make an object of another user";
    const std::string set = "foreign-test";
    const std::vector<const char*> names = {kXaBlockName, kAsubBlockName, kABlockName, kBBlockName, kPBlockName};
    SolverCase alone = squareWithWell(), beside = squareWithWell();
    SolverOptions options;
    options.blockSet = set.c_str();
    ::testing::internal::CaptureStdout();
    run(alone, &options);
    ::testing::internal::GetCapturedStdout();

    for (const char* name : names) {
        const std::string block = blockName(name, set);
        const int fd = shm_open(block.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
        ASSERT_GE(fd, 0) << block;
        ASSERT_EQ(fchown(fd, 65534, 65534), 0);
        ASSERT_EQ(ftruncate(fd, 64), 0);
        close(fd);
    }
    Lines lines;
    options.lineSink = &Lines::sink;
    options.lineSinkContext = &lines;
    run(beside, &options);
    EXPECT_EQ(wellPressures(alone), wellPressures(beside));
    int announced = 0;
    for (const std::string& line : lines.lines) announced += line.find("belongs to another user") != std::string::npos;
    EXPECT_EQ(announced, static_cast<int>(names.size()));
    for (const char* name : names) {
        const std::string block = blockName(name, set);
        EXPECT_TRUE(blockExists(block)) << block << ": another user's block was removed";
        EXPECT_FALSE(blockExists(block + ".uid0")) << block << ".uid0: the run's own block was left";
        shm_unlink(block.c_str());
    }
}
