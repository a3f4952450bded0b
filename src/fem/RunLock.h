// Keeps runs of the engine apart: its shared blocks have fixed names, so one
// run at a time, in this process or in any other of the machine.
#pragma once

#include <mutex>

namespace welltest {

// Name of the shared-memory object whose lock is the run lock. The object is
// never removed: removing a lock file while others wait on it lets two runs
// in at once.
inline constexpr const char* kRunLockName = "/MYSHARE_LOCK";

// Held for the life of the object. Waits while another run holds it, writing
// one line to standard output when it has to. The cross-process part is an
// flock on the object above, which the system drops when its holder dies, so
// a killed run never blocks the next one.
class RunLock {
public:
    RunLock();
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

private:
    std::unique_lock<std::mutex> local_;
    int fd_ = -1;
};

}  // namespace welltest
