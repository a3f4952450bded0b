// An output folder that appears only when everything in it is written: the
// files go into a temporary sibling folder, synced and renamed into place on
// commit(). The folder's marker file lists the entries the program wrote;
// writing into the folder again replaces those and keeps everything else (a
// user's notes, a folder of their own work).
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "output/FolderLock.h"

namespace welltest::app {

class OutputFolder {
public:
    // Refuses (std::runtime_error) a target that exists and is not a folder
    // this program wrote, so that an existing folder of the user's is never
    // written into, and a target another command is writing (FolderLock).
    // Holding the lock, removes what a command killed while writing the
    // target left beside it: a staging folder it never began to commit, an
    // earlier output it had moved aside.
    explicit OutputFolder(std::filesystem::path target);
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    ~OutputFolder();  // removes the temporary folder unless committed

    const std::filesystem::path& target() const { return target_; }
    // Where to write, until commit().
    std::filesystem::path file(const std::string& name) const { return staging_ / name; }
    // Syncs the new results and moves them into place: into a new folder,
    // or replacing the program's own entries of an earlier output while the
    // user's entries stay. Refuses, before anything is moved, when one of
    // the user's entries has the name of a new result.
    void commit();

private:
    std::filesystem::path target_;
    std::optional<FolderLock> lock_;
    std::filesystem::path staging_;
    bool committed_ = false;
};

// The marker file that identifies a folder written by this program; it lists
// the program's entries after its first line, each with what tells it from
// another entry put under its name later (a file's size and time, a
// folder's inode), so that a user's entry is never taken for the program's.
inline constexpr const char* kOutputMarker = ".welltest-output";

// The entries of an output folder that its marker names as the program's:
// none for a folder without a marker; for a marker of an earlier version,
// which lists nothing, the entries that `fallback` names.
std::set<std::string> programEntries(const std::filesystem::path& folder, const std::set<std::string>& fallback);

// Lists `name`, written into a committed output folder afterwards (the page
// of `welltest report`), among the program's entries of its marker, so that
// the next output into the folder replaces it like the rest. Nothing for a
// folder without a marker.
void addProgramEntry(const std::filesystem::path& folder, const std::string& name);

}  // namespace welltest::app
