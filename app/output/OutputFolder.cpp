#include "output/OutputFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "output/CheckedFile.h"
#include "output/DisplayText.h"

namespace welltest::app {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMarkerTitle = "written by welltest";

// For /a/out and the tag "partial" the pattern is /a/.out.partial-XXXXXX; mkdtemp replaces the X's
// in place and creates the folder. A sibling shares the target's parent, which lets a plain rename
// swap the two.
fs::path uniqueSibling(const fs::path& target, const std::string& tag) {
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + "." + tag + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a folder next to " + target.string() + ": " +
                                 std::error_code(errno, std::generic_category()).message());
    return pattern;
}

// An empty folder counts as ours, since there is nothing in it to lose. The error_code overloads
// answer false on a failed query, so an unreadable folder is refused rather than throwing here.
bool isOurs(const fs::path& dir) {
    std::error_code ec;
    return fs::is_directory(dir, ec) && (fs::exists(dir / kOutputMarker, ec) || fs::is_empty(dir, ec));
}

// Top-level names without the marker, which is rewritten for every output and so belongs to
// neither side.
std::set<std::string> entriesOf(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename() != kOutputMarker) names.insert(entry.path().filename().string());
    return names;
}

void moveEntry(const fs::path& from, const fs::path& to, const std::string& name) {
    if (std::rename((from / name).c_str(), (to / name).c_str()) != 0)
        throw std::runtime_error("cannot move " + (from / name).string() + " to " + to.string() + ": " +
                                 std::error_code(errno, std::generic_category()).message());
}

// Moves every named entry; on a failure moves back the ones already moved.
void moveEntries(const fs::path& from, const fs::path& to, const std::vector<std::string>& names) {
    // On a failure `moved` is the index of the entry that failed: if entry 2 fails, the loop below
    // restores 1, then 0. The way back ignores errors so that the first one is the one reported.
    std::size_t moved = 0;
    try {
        for (; moved < names.size(); ++moved) moveEntry(from, to, names[moved]);
    } catch (...) {
        while (moved-- > 0) std::rename((to / names[moved]).c_str(), (from / names[moved]).c_str());
        throw;
    }
}

// What a command killed while writing `target` left beside it, removed now
// that no other command can be writing it (the caller holds its lock): its
// staging folder, unless the commit had begun (the marker is written first,
// and the user's entries of an earlier output may have been moved into it:
// that one is left for the user), and an earlier output it had moved aside,
// once the target is back in place.
void removeLeftovers(const fs::path& target) {
    const std::string stem = "." + target.filename().string() + ".";
    const std::size_t suffix = 6;  // mkdtemp's XXXXXX
    std::error_code ec;
    const bool targetThere = fs::is_directory(target, ec);
    for (const auto& entry : fs::directory_iterator(target.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(stem, 0) != 0) continue;
        const std::string tag = name.substr(stem.size());
        const bool partial = tag.size() == 8 + suffix && tag.rfind("partial-", 0) == 0;
        const bool old = tag.size() == 4 + suffix && tag.rfind("old-", 0) == 0;
        if (!partial && !old) continue;
        struct stat st {};
        if (lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) continue;
        std::error_code exists;
        if (partial && fs::exists(entry.path() / kOutputMarker, exists)) continue;
        if (old && !targetThere) continue;
        std::error_code removed;
        fs::remove_all(entry.path(), removed);
    }
}

// What tells the entry the program wrote from another under its name (a
// rename keeps both): "size\tmtime-in-ns" of a regular file, "folder\tinode"
// of a folder; "other" for anything else, which the program never writes.
std::string fingerprint(const fs::path& entry) {
    struct stat st {};
    if (lstat(entry.c_str(), &st) != 0) return "missing";
    if (S_ISDIR(st.st_mode)) return "folder\t" + std::to_string(static_cast<unsigned long long>(st.st_ino));
    if (!S_ISREG(st.st_mode)) return "other";
    return std::to_string(static_cast<long long>(st.st_size)) + "\t" +
           std::to_string(static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec);
}

}  // namespace

std::set<std::string> programEntries(const fs::path& folder, const std::set<std::string>& fallback) {
    std::ifstream in(folder / kOutputMarker);
    if (!in) return {};
    std::string line;
    std::getline(in, line);  // the title
    std::set<std::string> names, bare;
    bool listed = false, fingerprinted = false;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        listed = true;
        // "name\tfingerprint": an entry counts as the program's only while it
        // is the one written (a user's file put under its name, or named in
        // an edited marker, is the user's). Bare names are of a marker of
        // an earlier version, which listed names only.
        const auto tab = line.find('\t');
        if (tab == std::string::npos) {
            bare.insert(line);
            continue;
        }
        fingerprinted = true;
        const std::string name = line.substr(0, tab);
        if (fingerprint(folder / name) == line.substr(tab + 1)) names.insert(name);
    }
    if (!fingerprinted) names.insert(bare.begin(), bare.end());
    if (!listed) {
        // A marker that lists nothing: the program's entries are unknown, so
        // only what the new output replaces counts as the program's.
        std::error_code ec;
        for (const std::string& name : fallback)
            if (fs::exists(folder / name, ec)) names.insert(name);
    }
    return names;
}

void addProgramEntry(const fs::path& folder, const std::string& name) {
    std::ifstream in(folder / kOutputMarker);
    if (!in) return;
    std::string text, line;
    while (std::getline(in, line))
        if (line.rfind(name + "\t", 0) != 0 && line != name) text += line + "\n";
    text += name + "\t" + fingerprint(folder / name) + "\n";
    in.close();
    replaceFileAtomically(folder / kOutputMarker, text);
}

OutputFolder::OutputFolder(fs::path target) : target_(fs::absolute(std::move(target)).lexically_normal()) {
    if (target_.filename().empty()) target_ = target_.parent_path();
    std::error_code ec;
    if (fs::exists(target_, ec) && !isOurs(target_))
        throw std::runtime_error(target_.string() + " exists and is not an output folder of welltest; choose another -o");
    fs::create_directories(target_.parent_path(), ec);
    if (ec) throw std::runtime_error("cannot create " + target_.parent_path().string() + ": " + ec.message());
    lock_.emplace(target_);
    removeLeftovers(target_);
    staging_ = uniqueSibling(target_, "partial");
    // mkdtemp makes the folder private; results are ordinary files.
    fs::permissions(staging_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec, ec);
}

OutputFolder::~OutputFolder() {
    if (committed_) return;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(staging_, ec);
}

void OutputFolder::commit() {
    const std::set<std::string> written = entriesOf(staging_);
    std::string marker = std::string(kMarkerTitle) +
                         "\n# The entries below are welltest's own; it replaces them when it writes this folder again"
                         " and keeps everything else.\n";
    for (const std::string& name : written) {
        marker += name + "\t" + fingerprint(staging_ / name) + "\n";
    }
    writeCheckedFile(staging_ / kOutputMarker, marker);
    // Pictures come from PLplot, which does not report a failed write.
    for (const auto& entry : fs::recursive_directory_iterator(staging_)) {
        const fs::path ext = entry.path().extension();
        if (entry.is_regular_file() && (ext == ".png" || ext == ".svg")) checkWrittenPicture(entry.path());
    }
    syncTree(staging_);

    std::error_code ec;
    std::vector<std::string> kept;  // the user's entries of an earlier output
    fs::path old;
    if (fs::exists(target_, ec)) {
        if (!isOurs(target_))
            throw std::runtime_error(target_.string() + " appeared during the run and is not an output folder of welltest");
        const std::set<std::string> own = programEntries(target_, written);
        for (const std::string& name : entriesOf(target_)) {
            if (own.count(name)) continue;
            if (written.count(name))
                throw std::runtime_error(displayText((target_ / name).string()) +
                                         " is not welltest's, and the new results have an entry of that name; move it "
                                         "away or choose another -o (nothing was changed)");
            kept.push_back(name);
        }
        moveEntries(target_, staging_, kept);
        old = uniqueSibling(target_, "old");
        fs::remove(old, ec);
        if (std::rename(target_.c_str(), old.c_str()) != 0) {
            const std::string reason = std::error_code(errno, std::generic_category()).message();
            moveEntries(staging_, target_, kept);
            throw std::runtime_error("cannot move the earlier " + target_.string() + " aside: " + reason);
        }
    }
    if (std::rename(staging_.c_str(), target_.c_str()) != 0) {
        const std::string reason = std::error_code(errno, std::generic_category()).message();
        if (!old.empty()) {
            std::rename(old.c_str(), target_.c_str());
            moveEntries(staging_, target_, kept);
        }
        throw std::runtime_error("cannot move the results into " + target_.string() + ": " + reason);
    }
    committed_ = true;
    if (!old.empty()) fs::remove_all(old, ec);
    syncFolder(target_);
    syncFolder(target_.parent_path());
}

}  // namespace welltest::app
