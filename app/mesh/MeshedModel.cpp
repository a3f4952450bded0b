#include "mesh/MeshedModel.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace welltest::app {

namespace {

void correctWellboreRates(MeshedModel& m) {
    for (std::size_t i = 0; i < m.geometry.records.wells.size(); ++i) {
        WellRecord& w = m.geometry.records.wells[i];
        if (w.type != 0) continue;
        double perimeter = 0.0;
        for (const MeshData::Segment& s : m.data.segments) {
            const auto& owners = m.geometry.curves[s.curve - 1].owners;
            if (std::find(owners.begin(), owners.end(), FeatureId{FeatureKind::wellbore, static_cast<int>(i), 0}) ==
                owners.end())
                continue;
            const Point a = m.data.nodes[s.a - 1], b = m.data.nodes[s.b - 1];
            perimeter += std::hypot(a.x - b.x, a.y - b.y);
        }
        if (!(perimeter > 0.0)) continue;
        const double f = 2.0 * M_PI * w.radius / perimeter;
        m.geometry.wells[i].rateCorrection = f;
        for (int p = 0; p < w.periodCount; ++p) w.periodRates[p] *= f;
        w.storageCoefficient *= f;
    }
}

}  // namespace

MeshedModel meshModel(const Model& model) {
    const auto start = std::chrono::steady_clock::now();
    MeshedModel m;
    m.geometry = buildGeometry(model);
    meshing::MeshingOptions options;
    options.maxh = m.geometry.mesh.farSize;
    options.grading = m.geometry.mesh.grading;
    m.mesh = meshing::meshGeometryText(m.geometry.netgenText, options);
    m.data = extractMesh(m.mesh);
    correctWellboreRates(m);
    m.statistics = computeStatistics(m.data, m.mesh.get(), m.geometry, model);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return m;
}

}  // namespace welltest::app
