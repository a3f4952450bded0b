// Reads a named shared-memory block through a mapping of its own, as another
// process watching a run would.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace welltest::testing {

struct BlockCopy {
    bool exists = false;
    std::size_t bytes = 0;
    mode_t mode = 0;  // permission bits
    std::vector<unsigned char> data;

    template <class T>
    std::vector<T> as() const {
        std::vector<T> out(data.size() / sizeof(T));
        if (!out.empty()) std::memcpy(out.data(), data.data(), out.size() * sizeof(T));
        return out;
    }
};

BlockCopy readBlock(const char* name);

// Creates (or replaces) a block of the given size filled with the byte, as a
// run that was killed might leave one behind.
void leaveStaleBlock(const char* name, std::size_t bytes, unsigned char fill);

}  // namespace welltest::testing
