/*
 * Runs long C++ work on a second thread while the calling thread, which must hold the GIL on
 * entry, wakes about every 50 ms to handle signals, report steps and poll. A failure on the
 * calling side sets the cancel flag, if there is one, and is held until the work ends. The worker
 * is joined before anything is rethrown, since it uses the caller's locals by reference. The work
 * itself runs without the GIL.
 */
#include "OffThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace welltest::python {

namespace {

// atomic_ref<int> needs a non-const int, hence the cast; nothing is written through it.
int load(const int& value) { return std::atomic_ref<int>(const_cast<int&>(value)).load(std::memory_order_relaxed); }

// The steps done and the steps in all, as the program's progress bar counts
// them; none while the library has not said how many there are.
bool stepsOf(const StepCounter& counter, int& done, int& total) {
    const int count = load(counter.timeNodeCount);
    if (count < 2) return false;
    total = count - 1;
    // With 101 time nodes the total is 100: step 0 or 1 gives 0 done, step 41 gives 40.
    done = std::min(std::max(load(counter.step) - 1, 0), total);
    return true;
}

}  // namespace

void runOffThread(const std::function<void()>& work, int* cancel, const StepCounter* counter,
                  const py::object& progress, const std::function<void()>& poll) {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::exception_ptr workFailure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            // An exception leaving the thread's function would end the process, so it is carried
            // over to the caller.
            workFailure = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        finished.notify_all();
    });

    std::exception_ptr callerFailure;  // a KeyboardInterrupt, or what the callback raised
    const bool reporting = counter && !progress.is_none();
    int reportedDone = -1, reportedTotal = -1;
    for (bool over = false; !over;) {
        {
            // Declared before the lock, so the mutex is released first and the GIL is not awaited
            // while holding it.
            const py::gil_scoped_release release;
            std::unique_lock<std::mutex> lock(mutex);
            over = finished.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; });
        }
        if (callerFailure) continue;  // cancelled: only wait for the work to stop
        try {
            if (PyErr_CheckSignals() != 0) throw py::error_already_set();
            int stepsDone = 0, total = 0;
            if (reporting && stepsOf(*counter, stepsDone, total) &&
                (stepsDone != reportedDone || total != reportedTotal)) {
                reportedDone = stepsDone;
                reportedTotal = total;
                progress(stepsDone, total);
            }
            if (poll) poll();
        } catch (...) {
            callerFailure = std::current_exception();
            if (cancel) std::atomic_ref<int>(*cancel).store(1, std::memory_order_relaxed);
        }
    }
    {
        const py::gil_scoped_release release;
        worker.join();
    }
    // The caller's failure goes first, as the work may have failed merely because it was
    // cancelled.
    if (callerFailure) std::rethrow_exception(callerFailure);
    if (workFailure) std::rethrow_exception(workFailure);
    int stepsDone = 0, total = 0;
    if (reporting && stepsOf(*counter, stepsDone, total) && reportedDone != total) progress(total, total);
}

}  // namespace welltest::python
