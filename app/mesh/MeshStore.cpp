/*
 * Keeps finished meshes in a folder, one binary file per key, named by a hash of that key.
 * saveStoredMesh writes a format mark, the key, the grading, the notes, the mesh tables and a
 * closing hash; loadStoredMesh reads them back in the same order and returns nothing at the first
 * thing that does not fit. Bytes and Reader are the two sides of that layout, so a change to one
 * needs the matching change in the other. Loading and saving take no lock themselves: only callers
 * holding a MeshStoreLock on the same key wait for each other.
 */
#include "mesh/MeshStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fs = std::filesystem;

namespace welltest::app {

namespace {

// Raised whenever the layout of an entry changes: older entries are then
// simply not found.
constexpr char kMagic[8] = {'W', 'T', 'M', 'E', 'S', 'H', '0', '1'};

// Gives both the file names and the closing hash of an entry, so any change here makes the stored
// entries unfindable. The multiplication wraps modulo 2^64, as unsigned arithmetic does.
std::uint64_t fnv1a(const void* data, std::size_t size, std::uint64_t h = 14695981039346656037ull) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

// Always 16 digits, padded with zeros, so a hash of 1 gives 0000000000000001; with the closing
// null that is 17 of the 24 characters.
std::string hexName(const std::string& key) {
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(fnv1a(key.data(), key.size())));
    return text;
}

// The entry's bytes, built up and read back in one layout.
class Bytes {
public:
    // Copies the value's memory as it stands, in the machine's own byte order, so T must be a
    // plain type without pointers; strings and vectors go through the functions below.
    template <class T>
    void put(const T& value) {
        const auto* p = reinterpret_cast<const char*>(&value);
        text_.append(p, sizeof value);
    }
    // The length goes first, so the text may hold any characters: "ab" takes 8 + 2 bytes.
    void putText(const std::string& s) {
        put<std::uint64_t>(s.size());
        text_ += s;
    }
    // The number in front counts elements, not bytes: three 4-byte integers take 8 + 12 bytes.
    template <class T>
    void putArray(const std::vector<T>& values) {
        put<std::uint64_t>(values.size());
        text_.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
    }
    std::string& text() { return text_; }

private:
    std::string text_;
};

// Keeps a reference, so the string must outlive the reader. at_ moves only after a length check
// and never passes the end, which is why the subtractions below cannot wrap around.
class Reader {
public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}
    template <class T>
    bool get(T& value) {
        if (bytes_.size() - at_ < sizeof value) return false;
        std::memcpy(&value, bytes_.data() + at_, sizeof value);
        at_ += sizeof value;
        return true;
    }
    bool getText(std::string& s) {
        std::uint64_t n = 0;
        if (!get(n) || bytes_.size() - at_ < n) return false;
        s.assign(bytes_, at_, n);
        at_ += n;
        return true;
    }
    template <class T>
    bool getArray(std::vector<T>& values) {
        std::uint64_t n = 0;
        // Dividing the bytes left avoids n * sizeof(T), which could overflow for a damaged count.
        // With 20 bytes left and 4-byte elements, a count of 5 passes and 6 fails before any
        // memory is asked for.
        if (!get(n) || (bytes_.size() - at_) / sizeof(T) < n) return false;
        values.resize(n);
        std::memcpy(values.data(), bytes_.data() + at_, n * sizeof(T));
        at_ += n * sizeof(T);
        return true;
    }
    std::size_t at() const { return at_; }

private:
    const std::string& bytes_;
    std::size_t at_ = 0;
};

bool readWhole(const fs::path& path, std::string& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    // fread returns 0 both at the end of the file and on an error; only this tells them apart.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Removes the least recently used entries past the store's capacity.
void prune(const MeshStore& store) {
    struct Entry {
        fs::path path;
        fs::file_time_type used;
        std::uintmax_t size;
    };
    std::vector<Entry> entries;
    std::uintmax_t total = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(store.folder, ec)) {
        // Lock files and half-written temporaries end differently, so they are neither counted nor
        // removed.
        if (e.path().extension() != ".mesh") continue;
        std::error_code ec2;
        const auto size = e.file_size(ec2);
        const auto used = e.last_write_time(ec2);
        if (ec2) continue;
        entries.push_back({e.path(), used, size});
        total += size;
    }
    if (total <= store.capacityBytes) return;
    // The write time stands for the last use, because loadStoredMesh renews it. With a capacity of
    // 100 and entries of 50, 40 and 30 from oldest to newest, the total of 120 drops to 70 after
    // the first removal and the loop stops.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
    for (const Entry& e : entries) {
        if (total <= store.capacityBytes) break;
        std::error_code ec2;
        if (fs::remove(e.path, ec2)) total -= e.size;
    }
}

}  // namespace

fs::path meshStoreEntry(const MeshStore& store, const std::string& key) {
    return store.folder / (hexName(key) + ".mesh");
}

std::optional<MeshStore> userMeshStore() {
    if (const char* named = std::getenv("WELLTEST_MESH_CACHE")) {
        // A variable set but empty switches the cache off; it does not fall through to the folders
        // below.
        if (*named == '\0' || std::strcmp(named, "off") == 0) return std::nullopt;
        return MeshStore{fs::path(named)};
    }
    // A relative path is ignored here and the home folder is tried next.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/')
        return MeshStore{fs::path(xdg) / "welltest" / "meshes"};
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return MeshStore{fs::path(home) / ".cache" / "welltest" / "meshes"};
    return std::nullopt;
}

std::string meshStoreKey(const std::string& netgenText, double maxh, double grading, int optimisationSteps) {
    char controls[160];
    // 17 significant digits tell any two different doubles apart, so the slightest change of a
    // control gives another key.
    std::snprintf(controls, sizeof controls, "maxh %.17g\ngrading %.17g\noptsteps %d\n", maxh, grading,
                  optimisationSteps);
    return "netgen " + meshing::netgenBuild() + "\n" + controls + netgenText;
}

std::optional<StoredMesh> loadStoredMesh(const MeshStore& store, const std::string& key) {
    const fs::path path = meshStoreEntry(store, key);
    std::string bytes;
    if (!readWhole(path, bytes)) return std::nullopt;
    // The size test comes first, so that the mark and the eight bytes of the hash can be read
    // without running past the data.
    if (bytes.size() < sizeof kMagic + sizeof(std::uint64_t) || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    // The last eight bytes are the hash of all before them: a file cut
    // short or damaged is not taken.
    std::uint64_t sum = 0;
    std::memcpy(&sum, bytes.data() + bytes.size() - sizeof sum, sizeof sum);
    if (fnv1a(bytes.data(), bytes.size() - sizeof sum) != sum) return std::nullopt;
    // The hash is cut off before the reader starts, so that the end of the string is the end of
    // the content for the test of in.at() below.
    bytes.resize(bytes.size() - sizeof sum);
    Reader in(bytes);
    char magic[sizeof kMagic];
    for (char& c : magic) in.get(c);
    std::string storedKey;
    if (!in.getText(storedKey) || storedKey != key) return std::nullopt;
    StoredMesh m;
    std::uint64_t noteCount = 0;
    // The limit on the notes stops a wrong count from asking for a huge amount of memory in the
    // resize.
    if (!in.get(m.grading) || !in.get(noteCount) || noteCount > 1000) return std::nullopt;
    m.notes.resize(noteCount);
    for (std::string& note : m.notes)
        if (!in.getText(note)) return std::nullopt;
    if (!in.getArray(m.data.nodes) || !in.getArray(m.data.triangles) || !in.getArray(m.data.subdomains) ||
        !in.getArray(m.data.segments) || in.at() != bytes.size())
        return std::nullopt;
    if (m.data.subdomains.size() != m.data.triangles.size() || m.data.triangles.empty()) return std::nullopt;
    const auto nodeCount = static_cast<long long>(m.data.nodes.size());
    // Node numbers start at 1 and are used as nodes[n - 1] elsewhere: with 4 nodes, 1 to 4 pass
    // while 0 and 5 refuse the entry.
    const auto valid = [nodeCount](int n) { return n >= 1 && n <= nodeCount; };
    for (const auto& t : m.data.triangles)
        if (!valid(t[0]) || !valid(t[1]) || !valid(t[2])) return std::nullopt;
    for (const auto& s : m.data.segments)
        if (!valid(s.a) || !valid(s.b)) return std::nullopt;
    // Marked as used, for the pruning of the least recently used.
    std::error_code ec;
    // A failure to set the time is ignored; the mesh is still returned.
    fs::last_write_time(path, fs::file_time_type::clock::now(), ec);
    return m;
}

void saveStoredMesh(const MeshStore& store, const std::string& key, const StoredMesh& mesh) {
    std::error_code ec;
    fs::create_directories(store.folder, ec);
    Bytes out;
    out.text().append(kMagic, sizeof kMagic);
    out.putText(key);
    out.put(mesh.grading);
    out.put<std::uint64_t>(mesh.notes.size());
    for (const std::string& note : mesh.notes) out.putText(note);
    out.putArray(mesh.data.nodes);
    out.putArray(mesh.data.triangles);
    out.putArray(mesh.data.subdomains);
    out.putArray(mesh.data.segments);
    // The hash is computed before put appends it, so it covers everything from the mark to the
    // last segment, just what the loader checks.
    out.put(fnv1a(out.text().data(), out.text().size()));

    const fs::path target = meshStoreEntry(store, key);
    // The temporary lies in the same folder because rename replaces a file in one step only within
    // a file system. mkstemp puts the name it chose into this string, which the rename and the
    // removal below use.
    std::string temporary = (store.folder / ("." + hexName(key) + ".XXXXXX")).string();
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return;
    const std::string& bytes = out.text();
    std::size_t written = 0;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; a signal
    // only repeats the call.
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    // mkstemp creates the file for its owner alone; this lets other users read it.
    fchmod(fd, 0644);
    // close can report a write error that came late, so it counts towards success. After a short
    // write it is not reached, and the branch below closes the descriptor instead.
    const bool whole = written == bytes.size() && close(fd) == 0;
    if (!whole || std::rename(temporary.c_str(), target.c_str()) != 0) {
        if (written != bytes.size()) close(fd);
        std::remove(temporary.c_str());
        return;
    }
    // Only after the rename, so that the new entry counts towards the total.
    prune(store);
}

MeshStoreLock::MeshStoreLock(const MeshStore& store, const std::string& key) {
    std::error_code ec;
    fs::create_directories(store.folder, ec);
    // The lock has a file of its own, since the rename in saveStoredMesh replaces the entry's file
    // and a lock on that would stay with the old one.
    const fs::path path = store.folder / (hexName(key) + ".lock");
    // O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor and holding the
    // lock beyond this object's life.
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd_ < 0) return;
    // A signal while waiting (the run is being stopped) ends the wait, and
    // the run stops; any other failure to lock leaves the run to mesh
    // without the lock.
    if (flock(fd_, LOCK_EX) != 0) {
        // errno is read before close, which may change it.
        interrupted_ = errno == EINTR;
        close(fd_);
        fd_ = -1;
    }
}

MeshStoreLock::~MeshStoreLock() {
    if (fd_ >= 0) close(fd_);  // releases the lock
}

}  // namespace welltest::app
