/*
 * Writes files through a checked stdio stream and forces them to the disk, turning each detected
 * failure into an exception that names the file. Data pass from the stream's buffer to the kernel
 * and then to the disk, and close() carries out those steps in that order. The replacing writer
 * builds on this with a temporary file and a rename. Pictures written elsewhere are judged by
 * their last bytes before they are synced.
 */
#include "output/CheckedFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace welltest::app {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void failure(const fs::path& path, int error) {
    throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(error));
}

// fsync on a descriptor opened for reading: enough for Linux to write a
// file's data (or a folder's entries) out.
void syncPath(const fs::path& path, bool folder) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0) failure(path, errno);
    const int result = ::fsync(fd);
    // Saved at once, because close() may overwrite errno.
    const int error = errno;
    ::close(fd);
    // Some file systems cannot sync folders; that loses nothing written.
    if (result != 0 && !(folder && (error == EINVAL || error == EROFS))) failure(path, error);
}

// The last `bytes` bytes, or the whole file if it is shorter: of 100 bytes with a limit of 64,
// reading starts at 36. Empty when the file cannot be opened or the read falls short.
std::string tail(const fs::path& path, std::size_t bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    const std::streamoff start = size > static_cast<std::streamoff>(bytes) ? size - static_cast<std::streamoff>(bytes) : 0;
    in.seekg(start);
    std::string text(static_cast<std::size_t>(size - start), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    return in ? text : std::string();
}

}  // namespace

CheckedFile::CheckedFile(fs::path path) : path_(std::move(path)) {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail(errno);
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        // The destructor does not run when a constructor throws, so the descriptor is closed here.
        // Once fdopen succeeds, the stream owns it.
        const int error = errno;
        ::close(fd);
        fail(error);
    }
}

CheckedFile::~CheckedFile() {
    if (file_) std::fclose(file_);
}

void CheckedFile::fail(int error) const { failure(path_, error); }

void CheckedFile::write(std::string_view text) {
    if (text.empty()) return;
    // Cleared so that an old error is not reported as this one; EIO stands in when the failure
    // sets none. Since the stream buffers, a full disk may show only in close().
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) fail(errno ? errno : EIO);
}

void CheckedFile::close() {
    std::FILE* f = file_;
    // Cleared before anything can throw, so that the destructor does not close the stream a second
    // time. It also means that neither write() nor close() may be called after this.
    file_ = nullptr;
    errno = 0;
    if (std::fflush(f) != 0 || std::ferror(f)) {
        const int error = errno ? errno : EIO;
        std::fclose(f);
        fail(error);
    }
    // Must follow the flush: fsync writes out only what the kernel already has, not the stream's
    // buffer.
    if (::fsync(::fileno(f)) != 0) {
        const int error = errno;
        std::fclose(f);
        fail(error);
    }
    if (std::fclose(f) != 0) fail(errno);
}

void writeCheckedFile(const fs::path& path, std::string_view text) {
    CheckedFile file(path);
    file.write(text);
    file.close();
}

void replaceFileAtomically(const fs::path& path, std::string_view text) {
    const fs::path parent = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    // Placed in the target's own folder, because a rename cannot cross file systems. mkstemp
    // replaces the X's in this string, which then holds the temporary name.
    std::string pattern = (parent / ("." + path.filename().string() + ".partial-XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) failure(path, errno);
    ::close(fd);
    const fs::path temporary = pattern;
    try {
        writeCheckedFile(temporary, text);
        if (::rename(temporary.c_str(), path.c_str()) != 0) failure(path, errno);
    } catch (...) {
        std::error_code ec;
        // The error code overload does not throw on a failed removal, so the original exception
        // goes on to the caller.
        fs::remove(temporary, ec);
        throw;
    }
    // Makes the rename itself durable. If this throws, the new file already stands under its name.
    syncFolder(parent);
}

void checkWrittenPicture(const fs::path& path) {
    // The length is given because the text starts with zero bytes, where a C string would end.
    static const std::string pngEnd("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
    const std::string end = tail(path, 64);
    bool complete = false;
    if (path.extension() == ".png") {
        complete = end.size() >= pngEnd.size() && end.compare(end.size() - pngEnd.size(), pngEnd.size(), pngEnd) == 0;
    } else {
        // Trailing white space is ignored: for "</svg>\n" last is 5, so the six characters from 0
        // are compared. A missing file has an empty tail and counts as incomplete.
        const auto last = end.find_last_not_of(" \t\r\n");
        complete = last != std::string::npos && last + 1 >= 6 && end.compare(last + 1 - 6, 6, "</svg>") == 0;
    }
    if (!complete) throw std::runtime_error("cannot write " + path.string() + ": the picture is incomplete (is the disk full?)");
    syncPath(path, false);
}

void checkPictures(const fs::path& stem) {
    for (const char* extension : {".png", ".svg"}) {
        fs::path file = stem;
        // Appends to the name rather than replacing an extension, so a stem "a.5" gives "a.5.png".
        file += extension;
        checkWrittenPicture(file);
    }
}

void syncFolder(const fs::path& folder) { syncPath(folder, true); }

void syncTree(const fs::path& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Opening a link would sync its target, which may lie outside the tree.
        if (entry.is_symlink()) continue;
        syncPath(entry.path(), entry.is_directory());
    }
    syncFolder(folder);
}

}  // namespace welltest::app
