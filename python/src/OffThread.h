// Long computations run on a thread of their own, without the GIL, while the
// calling thread waits: it takes the GIL for a moment every 50 ms to run
// Python's signal handlers (Ctrl-C raises KeyboardInterrupt there) and to
// report progress to a Python callback, on the caller's own thread.
#pragma once

#include <functional>

#include <pybind11/pybind11.h>

namespace welltest::python {

namespace py = pybind11;

// What the library writes as it steps: the step it computes (from 1) and
// the number of time nodes (0 until it knows).
struct StepCounter {
    int step = 0;
    int timeNodeCount = 0;
};

// Runs `work` (which must not touch Python) on a new thread and returns when
// it is done, rethrowing what it threw. `progress(done, total)` is called
// with the steps done whenever they change, and once more with total of
// total when the work succeeds; None calls nothing. When a signal handler
// or the callback raises, *cancel is set to 1 (the work is expected to
// notice it and stop soon), the thread is waited for, and the Python
// exception is raised. `poll`, when given, is called with the GIL at every
// look (about every 50 ms), and what it raises counts as the callback's.
// The calling thread holds the GIL.
void runOffThread(const std::function<void()>& work, int* cancel, const StepCounter* counter,
                  const py::object& progress, const std::function<void()>& poll = nullptr);

}  // namespace welltest::python
