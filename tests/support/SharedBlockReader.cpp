/*
 * Works on a named POSIX shared-memory object through a short-lived mapping, either copying its
 * size, mode and bytes out or filling it with one byte; the name is not unlinked, so a planted
 * block outlives the call.
 */
#include "support/SharedBlockReader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace welltest::testing {

BlockCopy readBlock(const char* name) {
    BlockCopy copy;
    const int fd = shm_open(name, O_RDONLY, 0);
    if (fd < 0) return copy;
    copy.exists = true;
    struct stat st {};
    if (fstat(fd, &st) == 0) {
        copy.bytes = static_cast<std::size_t>(st.st_size);
        copy.mode = st.st_mode & 0777;
        // mmap refuses a zero length, so an empty block reports exists with no data.
        if (copy.bytes > 0) {
            void* view = mmap(nullptr, copy.bytes, PROT_READ, MAP_SHARED, fd, 0);
            if (view != MAP_FAILED) {
                const auto* p = static_cast<const unsigned char*>(view);
                copy.data.assign(p, p + copy.bytes);
                munmap(view, copy.bytes);
            }
        }
    }
    close(fd);
    return copy;
}

void leaveStaleBlock(const char* name, std::size_t bytes, unsigned char fill) {
    const int fd = shm_open(name, O_CREAT | O_RDWR, 0600);
    if (fd < 0) return;
    // Without O_EXCL an existing block is opened as it is, and ftruncate brings it to the new
    // size.
    if (ftruncate(fd, static_cast<off_t>(bytes)) == 0 && bytes > 0) {
        void* view = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (view != MAP_FAILED) {
            std::memset(view, fill, bytes);
            munmap(view, bytes);
        }
    }
    close(fd);
}

}  // namespace welltest::testing
