// Runs commands as child processes, a bounded number at a time: the way
// independent simulations go side by side on one machine. Each child is a
// process of its own, so meshing (Netgen keeps global state) and solving
// both go in parallel, and a case that fails or crashes takes nothing else
// down.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "batch/ChildProcesses.h"

namespace welltest::app {

struct PoolProgress {
    int total = 0;
    int done = 0;      // finished, well or not
    int failed = 0;
    int running = 0;
    double elapsedSeconds = 0.0;
};

// Starts the jobs in order, at most `workers` at once, and waits for all.
// `onChange` is called (on this thread) whenever a job starts or ends, and
// at least every second. Once *stop (when given) turns nonzero, no job is
// started any more, the running ones get SIGTERM, and the pool waits for
// them; jobs never started keep started = false.
std::vector<ProcessOutcome> runProcesses(const std::vector<ProcessJob>& jobs, int workers,
                                         const std::function<void(const PoolProgress&)>& onChange,
                                         const int* stop = nullptr);

// The path of the running program, to start more of itself.
std::filesystem::path currentExecutable();

}  // namespace welltest::app
