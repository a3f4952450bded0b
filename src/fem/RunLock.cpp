#include "fem/RunLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace welltest {

namespace {

std::mutex& runsOfThisProcess() {
    static std::mutex mutex;
    return mutex;
}

void announceWait(bool& announced) {
    if (announced) return;
    std::fputs("Another simulation is using the shared-memory blocks; waiting for it to finish.\n", stdout);
    std::fflush(stdout);
    announced = true;
}

}  // namespace

RunLock::RunLock() : local_(runsOfThisProcess(), std::try_to_lock) {
    bool announced = false;
    if (!local_.owns_lock()) {
        announceWait(announced);
        local_.lock();
    }

    // shm_open sets close-on-exec, so a program started by the host never
    // inherits the lock.
    fd_ = shm_open(kRunLockName, O_CREAT | O_RDWR, 0600);
    if (fd_ < 0) {
        std::fputs("The run lock could not be opened; runs in other processes are not kept apart.\n",
                   stdout);
        return;
    }
    fchmod(fd_, 0600);  // whatever the umask; fails harmlessly on another's object
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    if (errno == EWOULDBLOCK) {
        announceWait(announced);
        int rc;
        do rc = flock(fd_, LOCK_EX);
        while (rc != 0 && errno == EINTR);
        if (rc == 0) return;
    }
    std::fputs("The run lock could not be taken; runs in other processes are not kept apart.\n", stdout);
    ::close(fd_);
    fd_ = -1;
}

RunLock::~RunLock() {
    if (fd_ >= 0) {
        // Unlock explicitly: a child forked meanwhile shares the open file
        // and would otherwise keep the lock alive.
        flock(fd_, LOCK_UN);
        ::close(fd_);
    }
}

}  // namespace welltest
