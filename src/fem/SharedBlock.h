// One named block of POSIX shared memory, owned by one run of the engine.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace welltest {

// The block is created afresh: a block of the same name left behind by a run
// of this user that was killed is unlinked first, so stale contents or a
// stale size are never seen. Another user's block is never unlinked: the
// run says so and works in a block of its own, the name with ".uid<N>"
// appended. Only the object the run created is unlinked at close. When the block cannot be created or mapped, the given line is
// written and the run goes on in private memory of the same size, so that the
// failed block is never read or written. A block of zero bytes exists by name
// but is not mapped (nothing can be mapped); its data pointer is null.
class SharedBlock {
public:
    SharedBlock() = default;
    SharedBlock(const SharedBlock&) = delete;
    SharedBlock& operator=(const SharedBlock&) = delete;
    ~SharedBlock();

    // Returns true when the block is shared under its name.
    bool create(const char* name, std::size_t bytes, const char* createFailedLine,
                const char* mapFailedLine);
    void unmap();   // releases the view (the private stand-in stays until close)
    void close();   // closes the block and removes its name

    void* data() const { return data_; }
    std::size_t size() const { return bytes_; }
    bool isShared() const { return fd_ >= 0 && (view_ != nullptr || bytes_ == 0); }

private:
    std::string name_;
    int fd_ = -1;
    void* view_ = nullptr;
    void* data_ = nullptr;
    std::size_t bytes_ = 0;
    std::vector<double> privateStore_;  // stand-in for a block that failed
};

}  // namespace welltest
