// One command at a time writes an output folder. Two `run`s into one folder
// would otherwise both exit 0 with only the later one's results left.
//
// The lock is an flock on the file ".NAME.lock" beside the folder NAME (the
// folder itself appears only on commit, and is renamed away and back when
// it is replaced). The system drops the lock when its holder dies, so a
// killed command never blocks the next one; the holder writes its process
// id and command line into the file, so that the second says whom it met.
#pragma once

#include <filesystem>

namespace welltest::app {

class FolderLock {
public:
    // Takes the lock of the output folder `target` (absolute; its parent
    // exists). Throws std::runtime_error naming the holder when another
    // command holds it, or when the lock file cannot be made.
    explicit FolderLock(const std::filesystem::path& target);
    ~FolderLock();  // removes the file, still holding the lock, then releases it
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    std::filesystem::path file_;
    int fd_ = -1;
};

// The lock file of an output folder.
std::filesystem::path folderLockFile(const std::filesystem::path& target);

}  // namespace welltest::app
