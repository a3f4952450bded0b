/*
 * Hands out one shared mesh per distinct geometry. The first thread to ask puts a future in the
 * map under the lock, then meshes with the lock released; later ones find the future and wait on
 * it. The map and the queue must hold the same keys, so both change under the same mutex.
 */
#include "match/MeshCache.h"

#include <chrono>
#include <cstdio>

namespace welltest::app {

namespace {

// What meshModel hands Netgen: the geometry text and the mesh controls.
std::string keyOf(const Geometry& g) {
    char controls[64];
    std::snprintf(controls, sizeof controls, "\n%.17g %.17g", g.mesh.farSize, g.mesh.grading);
    return g.netgenText + controls;
}

}  // namespace

std::shared_ptr<const MeshedModel> MeshCache::meshFor(const Model& model, const Geometry& geometry) {
    const std::string key = keyOf(geometry);
    std::promise<std::shared_ptr<const MeshedModel>> promise;
    Entry entry;
    bool mine = false;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto found = entries_.find(key);
        if (found != entries_.end()) {
            entry = found->second;
        } else {
            mine = true;
            entry = promise.get_future().share();
            entries_.emplace(key, entry);
            order_.push_back(key);
            // Drops by age of insertion; a hit does not renew a key. With a capacity of 2, asking
            // for A, B, A, C drops A.
            while (order_.size() > capacity_) {
                entries_.erase(order_.front());  // runs holding its mesh keep it alive
                order_.pop_front();
            }
        }
    }
    if (mine) {
        try {
            auto meshed = std::make_shared<MeshedModel>(meshModel(model, store_ ? &*store_ : nullptr));
            checkMeshForLibrary(meshed->statistics);
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                // Counted only once the mesh has passed its check, and before it is published, so
                // whoever receives it finds it in the totals.
                ++meshings_;
                seconds_ += meshed->seconds;
            }
            promise.set_value(std::move(meshed));
        } catch (...) {
            // A geometry that cannot be meshed now (an interrupted Netgen,
            // say) is not remembered as such.
            {
                // Forgotten before the exception is set, so a waiter that tries again meshes anew.
                // The entry may already have been dropped for capacity.
                const std::lock_guard<std::mutex> lock(mutex_);
                const auto it = entries_.find(key);
                if (it != entries_.end()) {
                    entries_.erase(it);
                    std::erase(order_, key);
                }
            }
            promise.set_exception(std::current_exception());
        }
    }
    return entry.get();
}

int MeshCache::meshings() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return meshings_;
}

double MeshCache::meshingSeconds() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return seconds_;
}

}  // namespace welltest::app
