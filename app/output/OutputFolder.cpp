#include "output/OutputFolder.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace welltest::app {

namespace fs = std::filesystem;

namespace {

fs::path uniqueSibling(const fs::path& target, const std::string& tag) {
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + "." + tag + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a folder next to " + target.string() + ": " +
                                 std::error_code(errno, std::generic_category()).message());
    return pattern;
}

bool isOurs(const fs::path& dir) {
    std::error_code ec;
    return fs::is_directory(dir, ec) && (fs::exists(dir / kOutputMarker, ec) || fs::is_empty(dir, ec));
}

}  // namespace

OutputFolder::OutputFolder(fs::path target) : target_(fs::absolute(std::move(target)).lexically_normal()) {
    if (target_.filename().empty()) target_ = target_.parent_path();
    std::error_code ec;
    if (fs::exists(target_, ec) && !isOurs(target_))
        throw std::runtime_error(target_.string() + " exists and is not an output folder of welltest; choose another -o");
    fs::create_directories(target_.parent_path(), ec);
    if (ec) throw std::runtime_error("cannot create " + target_.parent_path().string() + ": " + ec.message());
    staging_ = uniqueSibling(target_, "partial");
    // mkdtemp makes the folder private; results are ordinary files.
    fs::permissions(staging_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec, ec);
    std::ofstream(staging_ / kOutputMarker) << "written by welltest\n";
}

OutputFolder::~OutputFolder() {
    if (committed_) return;
    std::error_code ec;
    fs::remove_all(staging_, ec);
}

void OutputFolder::commit() {
    std::error_code ec;
    fs::path old;
    if (fs::exists(target_, ec)) {
        if (!isOurs(target_))
            throw std::runtime_error(target_.string() + " appeared during the run and is not an output folder of welltest");
        old = uniqueSibling(target_, "old");
        fs::remove(old, ec);
        fs::rename(target_, old, ec);
        if (ec) throw std::runtime_error("cannot move the earlier " + target_.string() + " aside: " + ec.message());
    }
    fs::rename(staging_, target_, ec);
    if (ec) {
        if (!old.empty()) fs::rename(old, target_);
        throw std::runtime_error("cannot move the results into " + target_.string() + ": " + ec.message());
    }
    committed_ = true;
    if (!old.empty()) fs::remove_all(old, ec);
}

}  // namespace welltest::app
