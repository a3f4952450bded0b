#include "fem/SharedBlock.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "model/ConsoleMessages.h"

namespace welltest {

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

    // Only one run at a time uses these names (the run lock), so a block
    // found here was left by a run that died: drop it rather than reuse it.
    shm_unlink(name);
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
        ::close(fd_);
        shm_unlink(name_.c_str());
        fd_ = -1;
    }
    privateStore_.clear();
    privateStore_.shrink_to_fit();
    data_ = nullptr;
}

}  // namespace welltest
