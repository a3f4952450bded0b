// Meshes shared by the forward runs of a match. Runs whose models differ
// only in what leaves the geometry alone (permeability, storage, a positive
// skin, zone multipliers, the initial pressure) use one mesh, meshed once
// and then only read, by as many runs side by side as there are; a change
// of geometry (a fault's distance, a fracture's half-length) meshes anew.
// Netgen meshes one geometry at a time per process, so meshing less is
// also waiting less.
#pragma once

#include <cstddef>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "mesh/MeshStore.h"
#include "mesh/MeshedModel.h"

namespace welltest::app {

class MeshCache {
public:
    // Keeps the meshes of the last `capacity` geometries.
    // `store`: meshes also kept on disk, shared with other processes and
    // later runs (mesh/MeshStore.h).
    explicit MeshCache(std::size_t capacity, std::optional<MeshStore> store = std::nullopt)
        : capacity_(capacity), store_(std::move(store)) {}

    // The mesh of this model, whose geometry is `geometry`: from the cache,
    // or meshed now (one thread meshes, others asking for the same geometry
    // wait for it). Throws what meshModel and checkMeshForLibrary throw.
    std::shared_ptr<const MeshedModel> meshFor(const Model& model, const Geometry& geometry);

    // Meshes made for the runs, by Netgen or read from the mesh cache on
    // disk: the same count with the cache as without it (a match's report
    // is the same from the program and the module).
    int meshings() const;
    double meshingSeconds() const;

private:
    using Entry = std::shared_future<std::shared_ptr<const MeshedModel>>;
    std::size_t capacity_;
    std::optional<MeshStore> store_;
    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;
    std::deque<std::string> order_;  // oldest first
    int meshings_ = 0;
    double seconds_ = 0.0;
};

}  // namespace welltest::app
