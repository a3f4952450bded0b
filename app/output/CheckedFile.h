// Result files written so that no failure goes unnoticed: every write is
// checked, and a file counts as written only once its data are flushed and
// synced to the disk, so that a full disk, a quota or an I/O error stops the
// command (and its output folder never appears) instead of leaving a
// truncated file behind an exit status of 0.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace welltest::app {

// A file being written. Throws std::runtime_error ("cannot write FILE:
// REASON") on the first failure; close() must be called for the file to
// count as written.
class CheckedFile {
public:
    explicit CheckedFile(std::filesystem::path path);
    CheckedFile(const CheckedFile&) = delete;
    CheckedFile& operator=(const CheckedFile&) = delete;
    ~CheckedFile();  // closes a file that was not closed, without checking (an error is on its way)

    void write(std::string_view text);
    // Flushes, syncs and closes; throws on any failure.
    void close();

    const std::filesystem::path& path() const { return path_; }

private:
    [[noreturn]] void fail(int error) const;

    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
};

// Writes the whole file, checked and synced.
void writeCheckedFile(const std::filesystem::path& path, std::string_view text);

// The same, for a file that is not in an output folder: written beside its
// name and renamed onto it, so that the name holds either the old file or
// the complete new one.
void replaceFileAtomically(const std::filesystem::path& path, std::string_view text);

// A file another library wrote (PLplot's pictures): synced, and checked to
// be complete (a PNG ends with its IEND chunk, an SVG with </svg>). Throws
// std::runtime_error otherwise.
void checkWrittenPicture(const std::filesystem::path& path);

// checkWrittenPicture of stem.png and stem.svg, as the plots write them.
void checkPictures(const std::filesystem::path& stem);

// Syncs every file and folder under `folder`, and the folder itself.
void syncTree(const std::filesystem::path& folder);

// Syncs one folder (its entries: new names, renames).
void syncFolder(const std::filesystem::path& folder);

}  // namespace welltest::app
