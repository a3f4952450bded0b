// The threads a run's factorisation may use: OpenBLAS's own pool and the
// OpenMP threads of CHOLMOD, held to one number for the run and given back
// as they were afterwards.
#pragma once

#include <string>

namespace welltest {

class ScopedSolverThreads {
public:
    // threads ≤ 0: every core of the machine. Under an address-space limit
    // (ulimit -v) no more than the limit leaves room for: threads() says
    // how many.
    explicit ScopedSolverThreads(int threads);
    ~ScopedSolverThreads();
    ScopedSolverThreads(const ScopedSolverThreads&) = delete;
    ScopedSolverThreads& operator=(const ScopedSolverThreads&) = delete;

    int threads() const { return threads_; }

private:
    int threads_ = 1;
    int previousBlas_ = -1;    // −1: no OpenBLAS in the process; else held through a count of runs
    int previousOpenMp_ = -1;  // −1: no OpenMP runtime in the process
    int previousOpenMpLevels_ = -1;  // −1: untouched (more than one thread, or no OpenMP)
};

// The BLAS the process has loaded, as far as it tells: OpenBLAS names its
// build ("OpenBLAS 0.3.21 DYNAMIC_ARCH NO_AFFINITY Zen MAX_THREADS=64"),
// any other is "unnamed BLAS". The text lives as long as the process.
const char* loadedBlasName();

}  // namespace welltest
