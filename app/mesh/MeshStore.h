// Meshes kept on disk between runs, so that many runs of one geometry (a
// batch, a study over k, S and C, the workers of a match, a run made again)
// mesh it once.
//
// An entry is keyed by everything Netgen is handed: the geometry text, the
// mesh controls (largest size, grading, optimisation passes) and the
// Netgen build, hashed into the file's name (FNV-1a, 64 bits) and kept in
// full inside the file, so that a hash shared by two geometries never gives
// one the other's mesh. The file holds Netgen's tables (points, elements
// with their sub-domains, boundary segments with their curves) as raw
// doubles and integers, in Netgen's order: a mesh read back is the mesh
// made, bit for bit, and a run on it writes the same wells.csv.
//
// Concurrency: a process about to mesh holds an advisory lock on the key
// (flock on KEY.lock, released by the kernel if the process dies), so that
// runs side by side mesh a geometry once and the others wait and read it;
// an entry is written to a temporary file of its own and renamed into
// place, so a reader sees a whole file or none. A file that is short, of
// another format or of another key is ignored and meshed anew.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "mesh/MeshData.h"

namespace welltest::app {

struct MeshStore {
    std::filesystem::path folder;
    // Least recently used entries are removed once the folder holds more.
    std::uintmax_t capacityBytes = std::uintmax_t{1} << 30;
};

// The user's mesh cache: WELLTEST_MESH_CACHE names its folder ("off" or an
// empty value: none), else $XDG_CACHE_HOME/welltest/meshes, else
// ~/.cache/welltest/meshes; none when no home is known.
std::optional<MeshStore> userMeshStore();

// What a stored entry gives back besides the mesh.
struct StoredMesh {
    MeshData data;
    double grading = 0.0;            // the grading the mesh was made with
    std::vector<std::string> notes;  // what meshing said of it (a grading changed)
};

// The text that keys an entry: the Netgen input and controls.
std::string meshStoreKey(const std::string& netgenText, double maxh, double grading, int optimisationSteps);

// The file of this key's entry.
std::filesystem::path meshStoreEntry(const MeshStore& store, const std::string& key);

// The entry of this key, if one is stored whole; it is marked as used.
std::optional<StoredMesh> loadStoredMesh(const MeshStore& store, const std::string& key);

// Stores an entry (atomically); a folder that cannot be written is left
// alone: the cache is an aid, never a condition of a run.
void saveStoredMesh(const MeshStore& store, const std::string& key, const StoredMesh& mesh);

// The lock of one key, held while its mesh is made; none when the folder
// cannot be used.
class MeshStoreLock {
public:
    MeshStoreLock(const MeshStore& store, const std::string& key);
    ~MeshStoreLock();
    MeshStoreLock(const MeshStoreLock&) = delete;
    MeshStoreLock& operator=(const MeshStoreLock&) = delete;

    // A signal ended the wait: the run is being stopped.
    bool interrupted() const { return interrupted_; }

private:
    int fd_ = -1;
    bool interrupted_ = false;
};

}  // namespace welltest::app
