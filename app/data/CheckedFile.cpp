/*
 * Takes a text from the stdio buffer to the system, to the disk and to a closed file, throwing at
 * the first step that fails.
 */
#include "data/CheckedFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <unistd.h>

namespace welltest::app {

void writeTextFile(const std::filesystem::path& file, const std::string& text) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    // Taking the error by value keeps it from being changed by fclose.
    const auto fail = [&](int error) {
        if (f) std::fclose(f);
        throw std::runtime_error("cannot write " + file.string() + ": " + std::strerror(error));
    };
    if (!f) fail(errno);
    if (std::fwrite(text.data(), 1, text.size(), f) != text.size()) fail(errno);
    if (std::fflush(f) != 0) fail(errno);
    if (::fsync(::fileno(f)) != 0) fail(errno);
    const int closed = std::fclose(f);
    // fclose ends the stream even when it fails, so fail must not close it again.
    f = nullptr;
    if (closed != 0) fail(errno);
}

}  // namespace welltest::app
