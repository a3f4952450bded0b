#include "mesh/MeshedModel.h"

#include <chrono>

namespace welltest::app {

MeshedModel meshModel(const Model& model) {
    const auto start = std::chrono::steady_clock::now();
    MeshedModel m;
    m.geometry = buildGeometry(model);
    meshing::MeshingOptions options;
    options.maxh = m.geometry.mesh.farSize;
    options.grading = m.geometry.mesh.grading;
    m.mesh = meshing::meshGeometryText(m.geometry.netgenText, options);
    m.data = extractMesh(m.mesh);
    m.statistics = computeStatistics(m.data, m.geometry, model);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return m;
}

}  // namespace welltest::app
