// Keeps runs of the engine apart: its shared blocks have fixed names, so one
// run at a time per set of names, in this process or in any other of the
// machine.
#pragma once

#include <string>

namespace welltest {

// Name of the shared-memory object whose lock is the run lock of the
// documented block names; a private set of names has its own lock, this
// name with ".<set>" appended. The holder removes the object when it is
// done, so no lock outlives its runs: a waiter that then gets the lock of
// the removed object sees that the name no longer leads to it and starts
// again on the object now under the name.
inline constexpr const char* kRunLockName = "/MYSHARE_LOCK";

// Held for the life of the object.
//
// The cross-process part is an flock on the object above, which the system
// drops when its holder dies, so a killed run never blocks the next one.
// The holder writes its process id into the object, so that a run that has
// to wait says at once whom it waits for. Another user cannot take the lock
// away: an object of the name that belongs to someone else is not used
// (nobody else can squat on a user's runs by creating it first or holding
// it); the run then locks an object of its own, the name with ".uid<N>"
// appended, and says so. Runs of different users cannot share the block
// names anyway: the blocks are created exclusively, 0600, so a second
// user's run works in private memory instead.
class RunLock {
public:
    // Waits at most timeoutSeconds (negative: as long as it takes) and stops
    // waiting as soon as *cancel (when given) turns nonzero.
    RunLock(const std::string& name, double timeoutSeconds, const int* cancel);
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    bool held() const { return held_; }
    bool timedOut() const { return timedOut_; }
    bool cancelled() const { return cancelled_; }

private:
    void openObject();
    bool tryTake();

    std::string name_;
    int fd_ = -1;
    bool foreign_ = false;  // the name's object was another user's: name_ is our own
    bool held_ = false;
    bool timedOut_ = false;
    bool cancelled_ = false;
};

// The wait line, with the holder's process id where it is known (0: not).
std::string runLockWaitLine(long holderPid);

}  // namespace welltest
