// The folder `welltest studio` works in: every path the page names is
// resolved inside it, and one that leads out — absolute, through "..", or
// through a symbolic link whose target lies outside — is refused with the
// reason. The check is made on the canonical path (every link followed),
// so a link inside the folder to a file inside it is allowed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace welltest::app {

class StudioFolder {
public:
    // Throws ModelError when the folder does not exist or is not a folder.
    explicit StudioFolder(const std::filesystem::path& folder);

    const std::filesystem::path& root() const { return root_; }

    // The file `relative` names inside the folder (it need not exist yet),
    // or the reason it is refused.
    struct Resolved {
        std::optional<std::filesystem::path> path;
        std::string refusal;  // empty when path is set
    };
    Resolved resolve(const std::string& relative) const;

    // The path of a resolved file relative to the folder, '/'-separated.
    std::string relativeName(const std::filesystem::path& inside) const;

    // The data files the page may open (CSV, TSV, TXT, DAT) in the folder and
    // its subfolders (three levels, at most `limit`), links out left out.
    std::vector<std::string> dataFiles(std::size_t limit = 500) const;

private:
    std::filesystem::path root_;  // canonical
};

}  // namespace welltest::app
