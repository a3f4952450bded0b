// The mesh with the model's features drawn on it.
#pragma once

#include <filesystem>
#include <string>

#include "geometry/GeometryBuilder.h"
#include "mesh/MeshData.h"

namespace welltest::app {

struct Window {
    Point lower, upper;
};

// The whole model, or a window around one feature.
Window modelWindow(const Geometry& geometry);
// Around well i, wide enough to show its wellbore (and damaged ring) or its fractures.
Window wellWindow(const Model& model, const Geometry& geometry, std::size_t well);

// Writes stem.png and stem.svg.
void plotMesh(const std::filesystem::path& stem, const std::string& title, const Model& model, const Geometry& geometry,
              const MeshData& mesh, const Window& window);

}  // namespace welltest::app
