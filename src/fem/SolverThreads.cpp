#include "fem/SolverThreads.h"

#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <thread>

namespace welltest {

namespace {

// Looked up at run time: the BLAS behind libblas.so.3 is the system's
// choice (OpenBLAS, ATLAS, the reference one), and only OpenBLAS has a pool
// of its own to size.
template <class F>
F lookUp(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

using SetThreads = void (*)(int);
using GetThreads = int (*)();
using GetConfig = char* (*)();

// OpenBLAS names the setter of its pool openblas_set_num_threads, GotoBLAS
// and older OpenBLAS builds goto_set_num_threads.
SetThreads blasSetter() {
    if (const auto set = lookUp<SetThreads>("openblas_set_num_threads")) return set;
    return lookUp<SetThreads>("goto_set_num_threads");
}

// Each thread OpenBLAS adds to its pool takes a work buffer of 128 MB (and a
// stack) the first time it works, and retries for ever when the address
// space has no room for it: under `ulimit -v` a pool of one thread per core
// never finished its first product. The threads that fit in what the limit
// leaves, with room to spare for the run itself; every thread asked for
// without a limit.
int threadsTheAddressSpaceHolds(int asked) {
    if (asked <= 1) return asked;
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return asked;
    long pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    const double used = static_cast<double>(pages) * static_cast<double>(sysconf(_SC_PAGESIZE));
    constexpr double perThread = 160.0 * 1024 * 1024;  // OpenBLAS's buffer, a stack and the allocator's slack
    const double room = static_cast<double>(limit.rlim_cur) - used - 4.0 * perThread;  // kept for the run itself
    const int more = room > 0.0 ? static_cast<int>(room / perThread) : 0;
    return std::max(1, std::min(asked, 1 + more));
}

// OpenBLAS's pool is one for the process: runs in several threads share the
// setting, and the first run's predecessor is given back only when the last
// run ends (a run that ended first must not resize the pool under the
// others, whose results would then round differently).
std::mutex blasMutex;
int blasHolders = 0;
int blasBefore = -1;

}  // namespace

ScopedSolverThreads::ScopedSolverThreads(int threads) {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    threads_ = threadsTheAddressSpaceHolds(threads > 0 ? threads : (cores > 0 ? cores : 1));

    const auto blasGet = lookUp<GetThreads>("openblas_get_num_threads");
    const auto blasSet = blasSetter();
    if (blasGet && blasSet) {
        const std::lock_guard<std::mutex> lock(blasMutex);
        if (blasHolders++ == 0) blasBefore = blasGet();
        blasSet(threads_);
        previousBlas_ = 1;  // restored through the holders' count
    }
    // CHOLMOD's parallel regions take the calling thread's OpenMP setting
    // (a setting of each thread's own).
    const auto ompGet = lookUp<GetThreads>("omp_get_max_threads");
    const auto ompSet = lookUp<SetThreads>("omp_set_num_threads");
    if (ompGet && ompSet) {
        previousOpenMp_ = ompGet();
        ompSet(threads_);
    }
    // Some of CHOLMOD's parallel regions ask for a team of their own size
    // whatever the setting above, and their idle members spin on a core each
    // between regions: one run held three more cores busy and four runs side
    // by side took ten times as long as one. A run of one thread makes every
    // region inactive instead (a team of one, the same arithmetic).
    const auto levelsGet = lookUp<GetThreads>("omp_get_max_active_levels");
    const auto levelsSet = lookUp<SetThreads>("omp_set_max_active_levels");
    if (threads_ == 1 && levelsGet && levelsSet) {
        previousOpenMpLevels_ = levelsGet();
        levelsSet(0);
    }
}

ScopedSolverThreads::~ScopedSolverThreads() {
    if (previousBlas_ > 0) {
        const std::lock_guard<std::mutex> lock(blasMutex);
        if (--blasHolders == 0 && blasBefore > 0)
            if (const auto set = blasSetter()) set(blasBefore);
    }
    if (previousOpenMp_ > 0)
        if (const auto set = lookUp<SetThreads>("omp_set_num_threads")) set(previousOpenMp_);
    if (previousOpenMpLevels_ >= 0)
        if (const auto set = lookUp<SetThreads>("omp_set_max_active_levels")) set(previousOpenMpLevels_);
}

const char* loadedBlasName() {
    if (const auto config = lookUp<GetConfig>("openblas_get_config"))
        if (const char* text = config()) return text;
    return "unnamed BLAS";
}

}  // namespace welltest
