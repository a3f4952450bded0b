// Runs the cases a rank is given, each as a child process
// (`welltest run MODEL -o DIR --private-blocks`) in a scratch folder of its
// own, at most `slots` at once, and turns what each left into an outcome
// with its files. The same on every rank and without MPI, so a case gives
// the same files wherever it runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

#include "batch/ChildProcesses.h"
#include "study/CaseRecord.h"

namespace welltest::app {

class CaseExecutor {
public:
    // Scratch folders go under $TMPDIR (or /tmp), in a private folder
    // removed with the executor. forkCases: a case may run as a fork of this
    // process (ProcessJob::sameProgram); never under MPI, whose library
    // keeps state (and threads) a copy of the process must not share.
    CaseExecutor(int slots, int rank, bool forkCases = true);
    ~CaseExecutor();
    CaseExecutor(const CaseExecutor&) = delete;
    CaseExecutor& operator=(const CaseExecutor&) = delete;

    int slots() const { return slots_; }
    int busy() const { return static_cast<int>(running_.size()); }
    bool hasFreeSlot() const { return busy() < slots_; }

    // Starts the case; a case that cannot be started ends at once (its
    // outcome comes with the next poll()).
    void start(const CaseTask& task);

    // The outcomes of the cases that have ended. A case stopped by a signal
    // (its run ended with the status of SIGINT, SIGTERM or SIGHUP) comes
    // back `interrupted`, without files: it is no result. Their scratch
    // folders stay until tidy(), so that the caller may start the next
    // cases first.
    std::vector<CaseOutcome> poll();

    // Removes the scratch folders of the cases poll() has returned.
    void tidy();

    // Stops every running case (SIGTERM, then SIGKILL after a grace time).
    void stop();

private:
    struct Running {
        CaseTask task;
        std::filesystem::path folder;
    };
    CaseOutcome finish(const Running& r, const ProcessOutcome& o);

    int slots_;
    int rank_;
    bool forkCases_;
    std::filesystem::path program_;
    std::filesystem::path scratch_;
    std::vector<std::filesystem::path> spent_;  // scratch folders of ended cases, for tidy()
    ChildProcesses children_;
    std::map<std::uint64_t, Running> running_;
    std::vector<CaseOutcome> ended_;  // cases that could not be started
    std::uint64_t nextTicket_ = 0;
};

}  // namespace welltest::app
