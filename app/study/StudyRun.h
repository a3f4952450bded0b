// Running a study's cases: rank 0 hands them out and commits what comes
// back; every rank, rank 0 included, runs the cases it is given through
// its CaseExecutor. Without MPI, rank 0 is alone and its executor is the
// study's pool of local workers.
//
// Rank 0 also works because a case runs in a child process: the
// coordination is a loop that polls its children and its messages every
// few milliseconds and costs nothing next to a run, so `mpirun -n K` runs
// K cases at once, as it would run K processes of any other program.
//
// The messages (CBOR objects with a "kind"):
//   worker → 0: ready {slots}, done {outcome}, interrupted {signal},
//               error {message}, bye
//   0 → worker: task {number, model, keepAll}, stop, abort
// A worker announces its free slots, gets at most that many tasks at once
// and reports each outcome as it comes; once no case is left and it has
// none running it gets "stop". On a signal or an error every worker still
// working gets "abort", stops its cases and says "bye", and rank 0 commits
// whatever finished outcomes still arrive until every worker has said bye.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "study/MpiSession.h"
#include "study/StudyFile.h"
#include "study/StudyFolder.h"

namespace welltest::app {

struct StudyProgress {
    int total = 0;    // cases to run in this start of the study
    int done = 0;
    int failed = 0;
    int running = 0;
    double elapsedSeconds = 0.0;
};

struct StudyRunSettings {
    int slots = 1;               // cases at once on this rank
    bool keepAll = false;        // keep every output of every case
    std::string engine = "numerical";  // of every case's run
    const int* stop = nullptr;   // nonzero: stop (a signal handler's flag)
    std::function<void(const StudyProgress&)> onProgress;  // at every change and every second
};

struct StudyRunReport {
    int ok = 0;
    int failed = 0;
    int lost = 0;           // stopped by a signal: no result
    int signal = 0;         // the signal that stopped the study, 0 if none
    std::string error;      // what ended the study early, if anything did
};

// Rank 0: runs the cases of the given numbers and commits each into the
// folder as it finishes.
StudyRunReport runStudyCases(const Study& study, StudyFolder& folder, const std::vector<int>& numbers,
                             const StudyRunSettings& settings, MpiSession& mpi);

// Every other rank: runs what rank 0 hands out until it says stop or
// abort. Returns the exit status (128 + signal when one stopped it).
int serveStudyCases(MpiSession& mpi, int slots, const int* stop);

// Rank 0, when the study ends before its cases are handed out: every other
// rank is told to abort, and waited for.
void releaseWorkers(MpiSession& mpi);

}  // namespace welltest::app
