#include "fem/RunLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>

#include "model/ConsoleMessages.h"

namespace welltest {

namespace {

// Names held by runs of this process. flock already keeps two descriptors
// of one process apart; this registry also covers a run whose lock object
// could not be opened.
std::mutex registryMutex;
std::set<std::string>& heldNames() {
    static std::set<std::string> names;
    return names;
}

// Opens the lock object, refusing one that is not ours: O_NOFOLLOW keeps a
// symbolic link from standing in for it, and the owner check keeps another
// user from holding everybody's runs.
int openOwnLockObject(const std::string& name) {
    const int fd = shm_open(name.c_str(), O_CREAT | O_RDWR | O_NOFOLLOW, 0600);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        ::close(fd);
        errno = EPERM;
        return -2;
    }
    fchmod(fd, 0600);  // whatever the umask
    return fd;
}

long readHolder(int fd) {
    std::int64_t pid = 0;
    if (fd >= 0 && pread(fd, &pid, sizeof pid, 0) == static_cast<ssize_t>(sizeof pid)) return static_cast<long>(pid);
    return 0;
}

void writeHolder(int fd) {
    const std::int64_t pid = getpid();
    if (ftruncate(fd, sizeof pid) == 0) (void)!pwrite(fd, &pid, sizeof pid, 0);
}

// Whether the name still leads to the object behind fd.
bool nameLeadsTo(const std::string& name, int fd) {
    const int now = shm_open(name.c_str(), O_RDONLY | O_NOFOLLOW, 0);
    if (now < 0) return false;
    struct stat a {}, b {};
    const bool same = fstat(fd, &a) == 0 && fstat(now, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    ::close(now);
    return same;
}

bool isSet(const int* flag) { return flag && std::atomic_ref<const int>(*flag).load(std::memory_order_relaxed) != 0; }

}  // namespace

std::string runLockWaitLine(long holderPid) {
    if (holderPid > 0)
        return "Another simulation (process " + std::to_string(holderPid) +
               ") is using the shared-memory blocks; waiting for it to finish.";
    return "Another simulation is using the shared-memory blocks; waiting for it to finish.";
}

void RunLock::openObject() {
    // shm_open sets close-on-exec, so a program started by the host never
    // inherits the lock.
    fd_ = openOwnLockObject(name_);
    if (fd_ == -2 && !foreign_) {
        foreign_ = true;
        const std::string own = name_ + ".uid" + std::to_string(static_cast<long>(geteuid()));
        writeLine("The run lock " + name_ + " belongs to another user; this run takes its own lock " + own + ".");
        name_ = own;
        fd_ = openOwnLockObject(name_);
    }
    if (fd_ < 0) {
        writeLine("The run lock could not be opened; runs in other processes are not kept apart.");
        fd_ = -1;
    }
}

// Whether this process may take the lock now: no run of its own holds the
// name, and the object under the name is free (or there is none to lock).
bool RunLock::tryTake() {
    if (heldNames().contains(name_)) return false;
    while (fd_ >= 0) {
        int rc;
        do rc = flock(fd_, LOCK_EX | LOCK_NB);
        while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            if (errno == EWOULDBLOCK) return false;
            writeLine("The run lock could not be taken; runs in other processes are not kept apart.");
            ::close(fd_);
            fd_ = -1;
            break;
        }
        if (nameLeadsTo(name_, fd_)) break;
        // The holder removed the object while this run waited on it: start
        // again on the object now under the name.
        flock(fd_, LOCK_UN);
        ::close(fd_);
        openObject();
    }
    heldNames().insert(name_);
    if (fd_ >= 0) writeHolder(fd_);
    return true;
}

RunLock::RunLock(const std::string& name, double timeoutSeconds, const int* cancel) : name_(name) {
    openObject();
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    bool announced = false;
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(registryMutex);
            if (tryTake()) {
                held_ = true;
                return;
            }
        }
        if (!announced) {
            writeLine(runLockWaitLine(readHolder(fd_)));
            announced = true;
        }
        if (isSet(cancel)) {
            cancelled_ = true;
            break;
        }
        if (timeoutSeconds >= 0.0 &&
            std::chrono::duration<double>(Clock::now() - start).count() >= timeoutSeconds) {
            timedOut_ = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

RunLock::~RunLock() {
    if (!held_) return;
    if (fd_ >= 0) {
        // Remove the name while still holding the lock (waiters on this
        // object will see it gone), then unlock explicitly: a child forked
        // meanwhile shares the open file and would otherwise keep the lock
        // alive.
        shm_unlink(name_.c_str());
        flock(fd_, LOCK_UN);
        ::close(fd_);
    }
    std::lock_guard<std::mutex> guard(registryMutex);
    heldNames().erase(name_);
}

}  // namespace welltest
