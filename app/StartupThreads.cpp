// The BLAS's thread pool held to one thread from the very start of the
// program.
//
// OpenBLAS makes its pool when it is loaded, before main() runs: one thread
// per core, each with a work buffer of 128 MB, retried for ever when the
// address space has no room. On a 15-core machine the pool alone took 2 GB
// of address space, and under `ulimit -v 2000000` the program never ended
// (Netgen ran out of memory and the pool's threads retried their buffers
// while exit waited for them). The program's runs ask for one thread
// (SimulationSettings::threads); a run asking for more gets them from the
// library, which grows the pool at run time as far as the address space
// allows (src/fem/SolverThreads.cpp).
//
// OpenBLAS sizes its pool from OPENBLAS_NUM_THREADS, GOTO_NUM_THREADS or
// OMP_NUM_THREADS, else from the CPUs the process may run on. A variable set
// here would not reach it (the C library sets up its environment again from
// the original one after this runs), so when the user set none the process
// is held to one CPU while the libraries load, and given back every CPU it
// had before main() starts. OpenMP's default team comes out as one thread
// the same way (and omp_get_num_procs() says 1), and runs set the team as
// they ask. No library starts a thread while it loads once OpenBLAS does
// not, so no thread keeps the one CPU.
//
// Functions in .preinit_array run before the constructor of any shared
// library (only an executable has them); the executable's own constructors
// run after those of the libraries and before main().
#include <sched.h>

#include <cstdlib>
#include <initializer_list>

namespace {

cpu_set_t cpusBefore;
bool heldToOneCpu = false;

void holdToOneCpuWhileLoading(int, char**, char**) {
    for (const char* name : {"OPENBLAS_NUM_THREADS", "GOTO_NUM_THREADS", "OMP_NUM_THREADS"})
        if (std::getenv(name) != nullptr) return;  // the user's number is taken
    if (sched_getaffinity(0, sizeof cpusBefore, &cpusBefore) != 0 || CPU_COUNT(&cpusBefore) <= 1) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &cpusBefore)) {
            CPU_SET(cpu, &one);
            break;
        }
    heldToOneCpu = sched_setaffinity(0, sizeof one, &one) == 0;
}

__attribute__((constructor)) void giveCpusBack() {
    if (heldToOneCpu) sched_setaffinity(0, sizeof cpusBefore, &cpusBefore);
}

}  // namespace

__attribute__((section(".preinit_array"), used)) static void (*const welltestPreinit)(int, char**, char**) =
    &holdToOneCpuWhileLoading;
