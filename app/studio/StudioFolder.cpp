/*
 * Confines file names to one folder: the constructor fixes a canonical root, resolve() turns a
 * relative name into a path under it or a reason for refusal, and dataFiles() walks the tree and
 * passes each candidate through relativeName() and resolve(). A listed name was therefore accepted
 * by the same check a later request for it meets.
 */
#include "studio/StudioFolder.h"

#include <algorithm>
#include <system_error>

#include "model/ModelFile.h"

namespace welltest::app {

namespace fs = std::filesystem;

namespace {

// `p` (canonical) is root itself or inside it.
bool within(const fs::path& root, const fs::path& p) {
    // Compared component by component, not as text: with root /srv/a, the path /srv/ab differs at
    // "a" against "ab" and is outside, though its string starts the same.
    auto r = root.begin(), q = p.begin();
    for (; r != root.end(); ++r, ++q)
        if (q == p.end() || *q != *r) return false;
    return true;
}

}  // namespace

StudioFolder::StudioFolder(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) throw ModelError("FOLDER", folder.string() + " is not a folder");
    // within() needs a root with its links already followed, or a folder reached through a link
    // would refuse its own files.
    root_ = fs::canonical(folder, ec);
    if (ec) throw ModelError("FOLDER", folder.string() + ": " + ec.message());
}

StudioFolder::Resolved StudioFolder::resolve(const std::string& relative) const {
    if (relative.empty()) return {std::nullopt, "no file named"};
    if (relative.find('\0') != std::string::npos) return {std::nullopt, "a file name with a NUL character"};
    const fs::path given(relative);
    if (given.is_absolute() || given.has_root_name())
        return {std::nullopt, relative + ": an absolute path; name a file inside the studio's folder, relative to it"};
    // Refused wherever it stands, so even a/../b.csv, which would stay inside, is turned down.
    for (const fs::path& part : given)
        if (part == "..") return {std::nullopt, relative + ": \"..\" leads out of the studio's folder"};
    std::error_code ec;
    // weakly_canonical follows every link of the part that exists: a link
    // out of the folder is seen here, wherever it stands in the path.
    const fs::path full = fs::weakly_canonical(root_ / given, ec);
    if (ec) return {std::nullopt, relative + ": " + ec.message()};
    if (!within(root_, full)) return {std::nullopt, relative + ": a symbolic link that leads out of the studio's folder"};
    return {full, ""};
}

std::string StudioFolder::relativeName(const fs::path& inside) const {
    return inside.lexically_relative(root_).generic_string();
}

std::vector<std::string> StudioFolder::dataFiles(std::size_t limit) const {
    std::vector<std::string> files;
    std::error_code ec;
    fs::recursive_directory_iterator it(root_, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end && files.size() < limit; it.increment(ec)) {
        // Entries directly in the root have depth 0, so a/b/c/x.csv (depth 3) is listed but a
        // directory at depth 3 is not entered.
        if (it.depth() >= 3) it.disable_recursion_pending();
        const std::string name = it->path().filename().string();
        if (!name.empty() && name[0] == '.') {
            if (it->is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(ec)) continue;
        std::string ext = it->path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (ext != ".csv" && ext != ".tsv" && ext != ".txt" && ext != ".dat") continue;
        const std::string rel = relativeName(it->path());
        // is_regular_file follows links, so a link to a file outside gets this far and is dropped
        // by resolve().
        if (resolve(rel).path) files.push_back(rel);
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace welltest::app
