/*
 * Keeps a study's output folder so that a run can stop at any case and be resumed. The constructor
 * takes an exclusive lock, then decides whether the folder is new, resumed, to be cleared or to be
 * refused. Cases and final files are first written under .pending and then renamed into place. The
 * definition that a later run is compared with comes from the state written by writeState, so that
 * state must hold a "definition". On resuming, committedCases tells which cases need not run
 * again.
 */
#include "study/StudyFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "output/CheckedFile.h"
#include "output/OutputFolder.h"  // kOutputMarker

namespace welltest::app {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* kLock = ".lock";
constexpr const char* kPending = ".pending";
constexpr const char* kState = "study.json";

// Reads errno at the moment of the call, so it has to come before any other call that may change
// errno, such as close.
std::string errnoText() { return std::error_code(errno, std::generic_category()).message(); }

// Makes a best effort: a path that cannot be opened is skipped and the result of fsync is not
// reported. For a directory it is the entries that are flushed, which is what makes a rename last
// through a power cut.
void syncPath(const fs::path& path, bool directory) {
    const int fd = ::open(path.c_str(), (directory ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

void writeSynced(const fs::path& file, const std::string& bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot write " + file.string() + ": " + errnoText());
    std::size_t done = 0;
    // write may take only part of the bytes, so the loop goes on from `done`; a call interrupted
    // by a signal is simply repeated.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, because close may overwrite errno.
            const std::string why = errnoText();
            ::close(fd);
            throw std::runtime_error("cannot write " + file.string() + ": " + why);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) throw std::runtime_error("cannot write " + file.string() + ": " + errnoText());
}

fs::path makeTemporaryFolder(const fs::path& parent, const std::string& stem) {
    // mkdtemp replaces the six X in place, so it needs a writable string, and `pattern` afterwards
    // holds the real path.
    std::string pattern = (parent / (stem + ".XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a folder in " + parent.string() + ": " + errnoText());
    std::error_code ec;
    // mkdtemp makes the folder for its owner only. It is later renamed into its final place with
    // its mode, so others are given read access here.
    fs::permissions(pattern, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec, ec);
    return pattern;
}

// A file that is missing or cannot be read gives an empty string, not an error; callers that parse
// the text then fail on it as invalid JSON.
std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The constructor asks this when it already holds the lock, so even a new folder contains .lock by
// then.
bool onlyOurs(const fs::path& dir) {
    // What an opened study folder holds before its state is written.
    static const std::set<std::string> bookkeeping = {kOutputMarker, kLock, kPending};
    for (const auto& e : fs::directory_iterator(dir))
        if (!bookkeeping.contains(e.path().filename().string())) return false;
    return true;
}

bool finalOutput(const fs::directory_entry& e) {
    const std::string ext = e.path().extension().string();
    return e.is_regular_file() && (ext == ".csv" || ext == ".png" || ext == ".svg");
}

}  // namespace

void writeFileAtomically(const fs::path& file, const std::string& text) {
    // The temporary file lies next to its target because rename replaces a file in one step only
    // within one file system. A reader sees the old text or the new, not a part of it.
    std::string pattern = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("cannot write " + file.string() + ": " + errnoText());
    ::close(fd);
    try {
        writeSynced(pattern, text);
    } catch (...) {
        ::unlink(pattern.c_str());
        throw;
    }
    if (::rename(pattern.c_str(), file.c_str()) != 0) {
        const std::string why = errnoText();
        ::unlink(pattern.c_str());
        throw std::runtime_error("cannot write " + file.string() + ": " + why);
    }
    syncPath(file.parent_path(), true);
}

StudyFolder::StudyFolder(fs::path target, const json& definition, bool fresh)
    : target_(fs::absolute(std::move(target)).lexically_normal()) {
    // A path given as "out/" still ends in a slash after normalising and has an empty filename;
    // its parent path is "out".
    if (target_.filename().empty()) target_ = target_.parent_path();
    std::error_code ec;
    if (fs::exists(target_, ec)) {
        if (!fs::is_directory(target_, ec)) throw std::runtime_error(target_.string() + " exists and is not a folder");
        // A folder that holds something but has no marker is refused even with `fresh`, because
        // opening a study that is not resumed deletes the contents further down.
        if (!fs::exists(target_ / kOutputMarker, ec) && !fs::is_empty(target_, ec))
            throw std::runtime_error(target_.string() + " exists and is not an output folder of welltest; choose another -o");
    }
    fs::create_directories(target_, ec);
    if (ec) throw std::runtime_error("cannot create " + target_.string() + ": " + ec.message());

    // The lock comes first: nothing below may race another study.
    lock_ = ::open((target_ / kLock).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock_ < 0) throw std::runtime_error("cannot create " + (target_ / kLock).string() + ": " + errnoText());
    // The lock belongs to the open descriptor, not to the existence of the file, so a .lock left
    // by a killed process does not block the next run. LOCK_NB makes a second study fail at once
    // instead of waiting.
    if (::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
        const std::string holder = readAll(target_ / kLock);
        ::close(lock_);
        lock_ = -1;
        throw std::runtime_error("another welltest study is writing into " + target_.string() +
                                 (holder.empty() ? "" : " (process " + holder + ")") + "; wait for it or choose another -o");
    }
    const std::string pid = std::to_string(static_cast<long>(::getpid()));
    if (::ftruncate(lock_, 0) == 0 && ::pwrite(lock_, pid.data(), pid.size(), 0) < 0) { /* only for the message */ }

    try {
        const fs::path state = target_ / kState;
        if (fresh) {
            // whatever the folder holds goes
        } else if (fs::exists(state, ec)) {
            // Stays null if the state cannot be parsed. It then matches no definition and the
            // folder is refused as another study's, rather than its cases being deleted.
            json earlier;
            try {
                earlier = json::parse(readAll(state));
            } catch (const std::exception&) {
            }
            const json before = earlier.is_object() ? earlier.value("definition", json()) : json();
            const auto engineOf = [](const json& d) {
                return d.is_object() ? d.value("engine", std::string("numerical")) : std::string("numerical");
            };
            const auto withoutEngine = [](json d) {
                if (d.is_object()) d.erase("engine");
                return d;
            };
            if (before == definition) {
                resumed_ = true;
            } else if (withoutEngine(before) == withoutEngine(definition)) {
                throw std::runtime_error(target_.string() + " holds this study's cases run by the " + engineOf(before) +
                                         " engine; resume it with --engine " + engineOf(before) +
                                         ", or give --fresh to discard them");
            } else {
                throw std::runtime_error(target_.string() + " holds another study (its base model, parameters or "
                                         "design differ); choose another -o, or give --fresh to discard its cases");
            }
        } else if (!onlyOurs(target_)) {
            // The folder has the marker but no study.json, and holds more than the bookkeeping
            // files.
            throw std::runtime_error(target_.string() + " holds another output of welltest; choose another -o, or "
                                     "give --fresh to replace it");
        }
        // Written before any case, since a later start accepts a folder with contents only if it
        // finds the marker.
        writeCheckedFile(target_ / kOutputMarker, "written by welltest\n");
        if (!resumed_) {
            for (const auto& e : fs::directory_iterator(target_)) {
                const std::string name = e.path().filename().string();
                // Deleting .lock would leave this process holding a lock on a file without a name,
                // and a second study could create and lock a new one.
                if (name != kLock && name != kOutputMarker) fs::remove_all(e.path());
            }
        }
        fs::remove_all(target_ / kPending, ec);  // what a run that was killed left there
        fs::create_directories(target_ / kPending);
        fs::create_directories(target_ / "cases");
    } catch (...) {
        ::close(lock_);
        // The destructor does not run for an object whose constructor throws, so the lock is
        // released in this handler.
        throw;
    }
}

StudyFolder::~StudyFolder() {
    std::error_code ec;
    // Done while the lock is still held, so it cannot remove the .pending folder of a study that
    // starts next.
    fs::remove_all(target_ / kPending, ec);
    if (lock_ >= 0) ::close(lock_);  // the lock goes with the descriptor
}

// Case i of `expected` must hold number i + 1 and exactly the same values, with no tolerance. A
// case without a folder is simply absent from the result. One that cannot be read or does not
// match is reported in `dropped` and deleted, so that it runs again.
std::map<int, CaseResult> StudyFolder::committedCases(const std::vector<Expected>& expected,
                                                      const std::vector<std::string>& names,
                                                      std::vector<std::string>& dropped) {
    std::map<int, CaseResult> found;
    std::error_code ec;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const fs::path dir = caseFolder(expected[i].name);
        if (!fs::exists(dir, ec)) continue;
        try {
            CaseResult r = resultFromJson(json::parse(readAll(dir / "result.json")), names);
            if (r.number != static_cast<int>(i) + 1 || r.values != expected[i].values)
                throw std::runtime_error("it holds another case");
            found.emplace(r.number, std::move(r));
        } catch (const std::exception& e) {
            dropped.push_back(expected[i].name + ": not a complete result (" + e.what() + "); it runs again");
            fs::remove_all(dir, ec);
        }
    }
    return found;
}

void StudyFolder::removeCase(const std::string& name) {
    std::error_code ec;
    fs::remove_all(caseFolder(name), ec);
}

// Builds the whole case in a staging folder, flushes it and moves it into place with one rename,
// so a folder under its final name is a finished one. If a step fails, the staging folder is
// removed and the error passed on.
void StudyFolder::commitCase(const std::string& name, const CaseResult& result, const std::vector<CaseFile>& files,
                             const std::string& model, const std::vector<std::string>& names) {
    const fs::path staging = makeTemporaryFolder(target_ / kPending, name);
    try {
        for (const CaseFile& f : files) {
            // These two names are written below for the case itself and would replace a file of
            // the same name.
            if (!plainFileName(f.name) || f.name == "result.json" || f.name == "model.json")
                throw std::runtime_error("a case cannot keep a file called \"" + f.name + "\"");
            writeSynced(staging / f.name, f.bytes);
        }
        writeSynced(staging / "model.json", model);
        writeSynced(staging / "result.json", resultToJson(result, names).dump(2) + "\n");
        syncPath(staging, true);
        const fs::path dir = caseFolder(name);
        std::error_code ec;
        // rename cannot replace a folder that has contents, so the old one goes first. A stop
        // between the two steps leaves no folder, and the case counts as not yet run.
        fs::remove_all(dir, ec);
        if (::rename(staging.c_str(), dir.c_str()) != 0)
            throw std::runtime_error("cannot move the case into " + dir.string() + ": " + errnoText());
        syncPath(target_ / "cases", true);
    } catch (...) {
        std::error_code ec;
        // The error_code form does not throw, so the first error is the one the caller gets.
        fs::remove_all(staging, ec);
        throw;
    }
}

void StudyFolder::writeState(const json& state) { writeFileAtomically(target_ / kState, state.dump(2) + "\n"); }

// The caller fills this folder and hands it to publishFinal, which empties and removes it.
fs::path StudyFolder::stageFinal() { return makeTemporaryFolder(target_ / kPending, "final"); }

// Moves the files one by one, with `last` at the end, so that once the new `last` is in place the
// others are too. `last` must exist in the staging folder; if not, its rename throws after the
// others have moved. Subfolders are not moved and go with the staging folder.
void StudyFolder::publishFinal(const fs::path& staging, const std::string& last) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(staging))
        if (e.is_regular_file() && e.path().filename() != last) files.push_back(e.path());
    files.push_back(staging / last);
    for (const fs::path& f : files) {
        // The contents are flushed before the rename, so the final name does not point to data
        // that is not yet on disk.
        syncPath(f, false);
        const fs::path to = target_ / f.filename();
        if (::rename(f.c_str(), to.c_str()) != 0) throw std::runtime_error("cannot write " + to.string() + ": " + errnoText());
    }
    syncPath(target_, true);
    std::error_code ec;
    fs::remove_all(staging, ec);
}

// Removes only .csv, .png and .svg files directly in the study folder; the state and the files
// inside the case folders stay.
void StudyFolder::removeFinal() {
    // The paths are collected first, so that the folder does not change while it is being listed.
    std::vector<fs::path> stale;
    for (const auto& e : fs::directory_iterator(target_))
        if (finalOutput(e)) stale.push_back(e.path());
    std::error_code ec;
    for (const fs::path& f : stale) fs::remove(f, ec);
    if (!stale.empty()) syncPath(target_, true);
}

}  // namespace welltest::app
