#include "fem/SharedBlock.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "model/ConsoleMessages.h"

namespace welltest {

namespace {

// Who owns the object under the name: -1 when there is none (or it cannot
// be looked at, which the exclusive creation then reports).
long ownerOf(const char* name) {
    const int fd = shm_open(name, O_RDONLY | O_NOFOLLOW, 0);
    if (fd < 0) return -1;
    struct stat st {};
    const long owner = fstat(fd, &st) == 0 ? static_cast<long>(st.st_uid) : -1;
    ::close(fd);
    return owner;
}

// Whether the name still leads to the object behind fd (root may have
// unlinked and replaced it).
bool nameLeadsTo(const std::string& name, int fd) {
    const int now = shm_open(name.c_str(), O_RDONLY | O_NOFOLLOW, 0);
    if (now < 0) return false;
    struct stat a {}, b {};
    const bool same = fstat(fd, &a) == 0 && fstat(now, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    ::close(now);
    return same;
}

}  // namespace

SharedBlock::~SharedBlock() {
    unmap();
    close();
}

bool SharedBlock::create(const char* name, std::size_t bytes, const char* createFailedLine,
                         const char* mapFailedLine) {
    unmap();
    close();
    name_ = name;
    bytes_ = bytes;

    // Only one run of this user at a time uses these names (the run lock),
    // so a block of ours found here was left by a run that died: drop it
    // rather than reuse it. A block of another user's is never removed (a
    // run as root could): this run works in a block of its own, the name
    // with ".uid<N>" appended.
    const long owner = ownerOf(name);
    if (owner >= 0 && owner != static_cast<long>(geteuid())) {
        name_ += ".uid" + std::to_string(static_cast<long>(geteuid()));
        writeFormattedLine("The shared block %s belongs to another user; this run uses %s.\n", name, name_.c_str());
        if (ownerOf(name_.c_str()) == static_cast<long>(geteuid())) shm_unlink(name_.c_str());
    } else if (owner >= 0) {
        shm_unlink(name);
    }
    name = name_.c_str();
    int fd = shm_open(name, O_CREAT | O_EXCL | O_RDWR, 0600);
    // The mode is the block's, whatever the process's umask.
    bool created = fd >= 0 && fchmod(fd, 0600) == 0 && ftruncate(fd, static_cast<off_t>(bytes)) == 0;
    // Reserve the pages now: a full tmpfs would otherwise raise SIGBUS at the
    // first write instead of failing here.
    if (created && bytes > 0) created = posix_fallocate(fd, 0, static_cast<off_t>(bytes)) == 0;
    if (!created) {
        if (fd >= 0) {
            ::close(fd);
            shm_unlink(name);
        }
        writeFormattedLine("%s", createFailedLine);
    } else {
        fd_ = fd;
        if (bytes == 0) return true;
        void* view = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        if (view != MAP_FAILED) {
            view_ = data_ = view;
            return true;
        }
        writeFormattedLine("%s", mapFailedLine);
    }
    privateStore_.assign((bytes + sizeof(double) - 1) / sizeof(double), 0.0);
    data_ = bytes == 0 ? nullptr : privateStore_.data();
    return false;
}

void SharedBlock::unmap() {
    if (view_) {
        munmap(view_, bytes_);
        if (data_ == view_) data_ = nullptr;
        view_ = nullptr;
    }
}

void SharedBlock::close() {
    if (fd_ >= 0) {
        // Only the block this run created: never one put under the name since.
        if (nameLeadsTo(name_, fd_)) shm_unlink(name_.c_str());
        ::close(fd_);
        fd_ = -1;
    }
    privateStore_.clear();
    privateStore_.shrink_to_fit();
    data_ = nullptr;
}

}  // namespace welltest
