/*
 * Turns three termination signals into a number that ordinary code polls. The handler only stores
 * it and asks the mesher to stop; throwIfInterrupted later raises the exception outside the
 * handler, where destructors can run.
 */
#include "run/Interrupt.h"

#include <signal.h>

#include <atomic>

#include "meshing/NetgenMesh.h"

namespace welltest::app {

namespace {

// Nothing here sets it back to 0, so once a signal has come every later check throws.
int received = 0;  // read and written through std::atomic_ref
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous[3];

void onSignal(int signal) {
    std::atomic_ref<int>(received).store(signal, std::memory_order_relaxed);
    meshing::requestMeshingStop();
}

}  // namespace

InterruptHandlers::InterruptHandlers() {
    static_assert(std::atomic_ref<int>::is_always_lock_free, "a signal handler stores the flag");
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;  // a second signal takes its default course
    // Entry i of previous belongs to kSignals[i]; the destructor relies on that pairing.
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &previous[i]);
}

InterruptHandlers::~InterruptHandlers() {
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &previous[i], nullptr);
}

int interruptSignal() { return std::atomic_ref<int>(received).load(std::memory_order_relaxed); }

const int* interruptFlag() { return &received; }

void throwIfInterrupted() {
    if (const int s = interruptSignal()) throw Interrupted(s);
}

}  // namespace welltest::app
