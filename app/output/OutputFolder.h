// An output folder that appears only when everything in it is written: the
// files go into a temporary sibling folder, renamed into place on commit().
#pragma once

#include <filesystem>
#include <string>

namespace welltest::app {

class OutputFolder {
public:
    // Refuses (std::runtime_error) a target that exists and is not a folder
    // this program wrote, so that an existing folder of the user's is never
    // replaced.
    explicit OutputFolder(std::filesystem::path target);
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    ~OutputFolder();  // removes the temporary folder unless committed

    const std::filesystem::path& target() const { return target_; }
    // Where to write, until commit().
    std::filesystem::path file(const std::string& name) const { return staging_ / name; }
    // Moves the finished folder into place, replacing an earlier output of
    // this program.
    void commit();

private:
    std::filesystem::path target_;
    std::filesystem::path staging_;
    bool committed_ = false;
};

// The marker file that identifies a folder written by this program.
inline constexpr const char* kOutputMarker = ".welltest-output";

}  // namespace welltest::app
