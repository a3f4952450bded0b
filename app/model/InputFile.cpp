#include "model/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "model/ModelFile.h"

namespace welltest::app {

namespace {

// What a file of this mode is, for the message that refuses it.
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

std::string sizeText(std::size_t bytes) {
    return bytes >= (std::size_t{1} << 20) ? std::to_string(bytes >> 20) + " MB" : std::to_string(bytes) + " bytes";
}

// A descriptor closed on every way out.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::string readInputFile(const std::filesystem::path& file, const std::string& what, std::size_t maxBytes) {
    const std::string named = "the " + what + " " + file.string();
    const auto refuse = [&named](const std::string& problem) -> ModelError { return ModelError("", named + " " + problem); };
    // The kind is checked before opening: opening a device may block or act
    // (a terminal, a tape). A pipe's open waits for its writer, as asked.
    struct stat before {};
    if (::stat(file.c_str(), &before) != 0) throw refuse(std::string("cannot be opened: ") + std::strerror(errno));
    if (!S_ISREG(before.st_mode) && !S_ISFIFO(before.st_mode))
        throw refuse(std::string("is ") + kindOf(before.st_mode) + "; name a regular file");
    Descriptor in;
    in.fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (in.fd < 0) throw refuse(std::string("cannot be opened: ") + std::strerror(errno));
    // The same check on what was opened: the name may have been replaced since.
    struct stat opened {};
    if (::fstat(in.fd, &opened) != 0) throw refuse(std::string("cannot be read: ") + std::strerror(errno));
    if (!S_ISREG(opened.st_mode) && !S_ISFIFO(opened.st_mode))
        throw refuse(std::string("is ") + kindOf(opened.st_mode) + "; name a regular file");

    std::string text;
    constexpr std::size_t kBlock = 1 << 16;
    // A regular file's size, where it is known, saves the string's doubling
    // (a gauge file near its cap would take twice its size); the cap is
    // counted on what arrives all the same.
    if (S_ISREG(opened.st_mode) && opened.st_size > 0)
        text.reserve(std::min(static_cast<std::size_t>(opened.st_size), maxBytes + 1) + kBlock);
    for (;;) {
        const std::size_t used = text.size();
        text.resize(used + kBlock);
        const ssize_t got = ::read(in.fd, text.data() + used, kBlock);
        if (got < 0) {
            if (errno == EINTR) {
                text.resize(used);
                continue;
            }
            throw refuse(std::string("cannot be read: ") + std::strerror(errno));
        }
        text.resize(used + static_cast<std::size_t>(got));
        if (got == 0) break;
        if (text.size() > maxBytes)
            throw refuse("holds more than " + sizeText(maxBytes) + ", the most read from a " + what +
                         "; is it the right file?");
    }
    return text;
}

}  // namespace welltest::app
