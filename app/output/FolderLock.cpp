/*
 * Holds an exclusive flock on a hidden file beside the output folder for as long as a FolderLock
 * lives. The constructor opens the file, tries the lock without blocking, checks that the name
 * still leads to the locked file, and only then writes the text that readHolder shows to a refused
 * command.
 */
#include "output/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "output/DisplayText.h"

namespace welltest::app {

namespace fs = std::filesystem;

namespace {

// "process 1234: welltest run model.json", for the message of the second.
std::string holderText() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string command, part;
    // Zero bytes separate the arguments. The limit is tested before each one is added, so a long
    // last argument can go past 400 bytes.
    while (std::getline(in, part, '\0') && command.size() < 400) {
        if (!command.empty()) command += ' ';
        command += part == "" ? "\"\"" : part;
    }
    return "process " + std::to_string(static_cast<long>(getpid())) + (command.empty() ? "" : ": " + command);
}

std::string withoutEnd(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) text.pop_back();
    return text;
}

std::string readHolder(int fd) {
    char text[512];
    // An empty file or a failed read gives an empty text, which the constructor takes as a holder
    // not yet named.
    const ssize_t n = pread(fd, text, sizeof text, 0);
    return n > 0 ? displayText(withoutEnd(std::string(text, static_cast<std::size_t>(n))), 400) : std::string();
}

bool sameFile(int fd, const fs::path& path) {
    struct stat a {}, b {};
    // A name that is gone fails lstat and counts as a different file; a symbolic link is compared
    // as itself, not as its target.
    return fstat(fd, &a) == 0 && lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

fs::path folderLockFile(const fs::path& target) {
    return target.parent_path() / ("." + target.filename().string() + ".lock");
}

FolderLock::FolderLock(const fs::path& target) : file_(folderLockFile(target)) {
    for (;;) {
        // The file is not truncated here, as that would wipe the holder's text before the lock is
        // won. O_CLOEXEC keeps programs started later from inheriting the descriptor and with it
        // the lock.
        const int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0)
            throw std::runtime_error("cannot make the lock file " + file_.string() + " of " + target.string() + ": " +
                                     std::strerror(errno));
        int rc;
        do rc = flock(fd, LOCK_EX | LOCK_NB);
        while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            // Saved first, because the calls in readHolder can overwrite errno.
            const int error = errno;
            std::string holder = readHolder(fd);
            // The holder writes who it is just after it has the lock: a
            // command refused in between waits a moment to name it.
            for (int tries = 0; error == EWOULDBLOCK && holder.empty() && tries < 200; ++tries) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                holder = readHolder(fd);
            }
            ::close(fd);
            if (error == EWOULDBLOCK)
                throw std::runtime_error(target.string() + " is being written by another welltest command (" +
                                         (holder.empty() ? std::string("its lock file is ") + file_.string() : holder) +
                                         "); wait for it to end or choose another -o");
            throw std::runtime_error("cannot lock " + file_.string() + ": " + std::strerror(error));
        }
        // The holder before us removes the file as it ends: locked, the file
        // must still be the one under the name, else start again.
        if (!sameFile(fd, file_)) {
            ::close(fd);
            // Keeping this descriptor would lock a file without a name, while another command
            // could create a new file there and lock that too.
            continue;
        }
        fd_ = fd;
        break;
    }
    const std::string holder = holderText() + "\n";
    // Truncating clears a longer text left by a killed holder. Failures are ignored because the
    // lock is already held and the text only serves messages.
    if (ftruncate(fd_, 0) == 0) (void)!pwrite(fd_, holder.data(), holder.size(), 0);
}

FolderLock::~FolderLock() {
    if (fd_ < 0) return;
    ::unlink(file_.c_str());
    ::close(fd_);
}

}  // namespace welltest::app
