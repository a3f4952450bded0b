// Building the geometry of large models: a polygon boundary of up to
// 100 000 vertices, and up to 10 000 barriers. The crossings, the shared
// points and the sub-domain lookups go through grids of buckets, so the
// time grows about linearly with the number of features.
#include <benchmark/benchmark.h>

#include <cmath>

#include "geometry/GeometryBuilder.h"

using namespace welltest::app;

namespace {

Model baseModel() {
    Model m;
    m.reservoir = {30, 10, 10, 1, 1, 0.2, 0.001, 1, {}};
    Well w;
    w.name = "W";
    w.location = {0, 0};
    w.flowPeriods = {{10, 10}};
    m.wells.push_back(w);
    return m;
}

void ManyVertexBoundary(benchmark::State& state) {
    Model m = baseModel();
    const int n = static_cast<int>(state.range(0));
    m.boundary.shape = Boundary::Shape::polygon;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        // A wavy outline, so that no three neighbours are collinear.
        const double r = 5000.0 + 50.0 * std::sin(37.0 * a);
        m.boundary.points.push_back({r * std::cos(a), r * std::sin(a)});
    }
    m.boundary.conditions.assign(n, BoundaryCondition::noFlow);
    for (auto _ : state) benchmark::DoNotOptimize(buildGeometry(m));
    state.counters["vertices"] = n;
}
BENCHMARK(ManyVertexBoundary)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void ManyBarriers(benchmark::State& state) {
    Model m = baseModel();
    m.boundary.shape = Boundary::Shape::polygon;
    m.boundary.points = {{-6000, -6000}, {6000, -6000}, {6000, 6000}, {-6000, 6000}};
    m.boundary.conditions.assign(4, BoundaryCondition::noFlow);
    const int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(state.range(0)))));
    // Short faults on a lattice clear of the well, every other one crossing
    // its neighbour.
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j) {
            const double x = -5000.0 + 10000.0 * (i + 0.5) / side, y = -5000.0 + 10000.0 * (j + 0.5) / side;
            if (std::hypot(x, y) < 200.0) continue;
            const double len = 10000.0 / side * ((i + j) % 2 ? 1.3 : 0.4);
            m.barriers.push_back({"", {x - 0.5 * len, y}, {x + 0.5 * len, y + 0.1 * len}, 1.0});
        }
    for (auto _ : state) benchmark::DoNotOptimize(buildGeometry(m));
    state.counters["barriers"] = static_cast<double>(m.barriers.size());
}
BENCHMARK(ManyBarriers)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
