// SIGINT, SIGTERM and SIGHUP end a command cleanly. The handlers only raise
// flags: the library stops before its next time step (releasing its shared
// blocks), Netgen stops meshing, and the command unwinds through
// Interrupted, so every temporary and partial folder is removed on the way
// out. A second signal of the same kind ends the process at once.
#pragma once

#include <exception>

namespace welltest::app {

// Thrown where a command notices the signal; main() turns it into the exit
// status 128 + signal (130, 143, 129).
struct Interrupted : std::exception {
    int signal;
    explicit Interrupted(int s) : signal(s) {}
    const char* what() const noexcept override { return "interrupted"; }
};

// Installs the handlers for the life of the object.
class InterruptHandlers {
public:
    InterruptHandlers();
    ~InterruptHandlers();
    InterruptHandlers(const InterruptHandlers&) = delete;
    InterruptHandlers& operator=(const InterruptHandlers&) = delete;
};

// The signal received, 0 while none.
int interruptSignal();

// A flag for SolverOptions::cancel: nonzero once a signal has come.
const int* interruptFlag();

// Throws Interrupted when a signal has come.
void throwIfInterrupted();

}  // namespace welltest::app
