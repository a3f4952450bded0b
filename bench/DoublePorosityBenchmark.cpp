// The cost of a fissured rock: whole runs of the engine on the mesh of
// EngineBenchmark (a 2000 m square, a 0.1 m well with storage at its
// centre, a constant-pressure edge; about 5000 and 20000 nodes), 200 time
// nodes, on the fast solve and the default time scheme (BDF2), for the
// homogeneous rock and for ω = 0.05, λ = 1e-6 with pseudo-steady, slab and
// sphere matrix flow (one and kMatrixCells cells a node).
//
// Counters per run as in EngineBenchmark (per step: assembly_ms with the
// matrix's elimination, factor_ms, rest_ms with the matrix's update;
// factorisations and iterations of the run) and step_ratio: the step's
// cost over the homogeneous rock's on the same mesh.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fem/FEM2DCompute.h"
#include "meshing/NetgenMesh.h"
#include "model/MeshImport.h"
#include "model/NodeTagging.h"
#include "model/SubdomainProperties.h"
#include "model/TimeSchedule.h"
#include "model/WellCoefficients.h"

using namespace welltest;

namespace {

const std::map<int, double> kFissuredMaxh = {{5000, 33.0}, {20000, 15.3}};

const meshing::NetgenMesh& fissuredMesh(int nodes) {
    static std::map<int, std::unique_ptr<meshing::NetgenMesh>> meshes;
    auto& mesh = meshes[nodes];
    if (!mesh) {
        char text[2048];
        std::snprintf(text, sizeof text,
                      "splinecurves2dv2\n5\n\npoints\n"
                      "1 -1000 -1000\n2 1000 -1000\n3 1000 1000\n4 -1000 1000\n"
                      "5 0.1 0\n6 0.1 0.1\n7 0 0.1\n8 -0.1 0.1\n9 -0.1 0\n10 -0.1 -0.1\n11 0 -0.1\n12 0.1 -0.1\n"
                      "\nsegments\n"
                      "1 0 2 1 2 -bc=1\n1 0 2 2 3 -bc=2\n1 0 2 3 4 -bc=2\n1 0 2 4 1 -bc=2\n"
                      "0 1 3 5 6 7 -bc=3 -maxh=0.02\n0 1 3 7 8 9 -bc=3 -maxh=0.02\n"
                      "0 1 3 9 10 11 -bc=3 -maxh=0.02\n0 1 3 11 12 5 -bc=3 -maxh=0.02\n"
                      "\nmaterials\n1 reservoir -maxh=%.6g\n",
                      kFissuredMaxh.at(nodes));
        mesh = std::make_unique<meshing::NetgenMesh>(meshing::meshGeometryText(text, {kFissuredMaxh.at(nodes), 0.3}));
    }
    return *mesh;
}

EdgeRecord squareEdge(double x0, double y0, double x1, double y1, int condition) {
    EdgeRecord e;
    e.start.x = x0, e.start.y = y0, e.end.x = x1, e.end.y = y1;
    e.condition = condition;
    return e;
}

// −1: homogeneous; otherwise the MatrixShape.
std::map<int, double> homogeneousStepMs;

void fissuredRun(benchmark::State& state) {
    const int about = static_cast<int>(state.range(0));
    const int rock = static_cast<int>(state.range(1));
    const meshing::NetgenMesh& mesh = fissuredMesh(about);
    ReservoirParams reservoir{30.0, 10.0, 10.0, 1.0, 1.0, 0.2, 0.001, 1.0};
    RunStatistics statistics;
    for (auto _ : state) {
        std::vector<WellRecord> wells(1);
        WellRecord& well = wells[0];
        well.type = 0;
        well.radius = 0.1;
        well.storageCoefficient = 0.05;
        well.periodCount = 1;
        well.periodDurations[0] = 89.0;
        well.periodRates[0] = 10.0;
        OuterBoundary boundary;
        boundary.shape = 1;
        boundary.edges = {squareEdge(-1000, -1000, 1000, -1000, 0), squareEdge(1000, -1000, 1000, 1000, 1),
                          squareEdge(1000, 1000, -1000, 1000, 1), squareEdge(-1000, 1000, -1000, -1000, 1)};
        std::vector<SegmentFeature> segments;
        MeshTables tables = importMesh(mesh.get());
        tagWellNodes(wells, tables.nodeTable, tables.nodeCount);
        tagBoundaryNodes(boundary, tables.nodeTable, tables.nodeCount);
        collectLineElements(wells, segments, tables.nodeTable, tables.elementTable, tables.elementCount);
        const SubdomainProperties subdomains = buildSubdomainProperties({}, 0);
        std::vector<double> storageTerms(1);
        std::vector<std::vector<double>> rateTerms(1, std::vector<double>(1));
        computeWellCoefficients(0, well, reservoir.permeability, reservoir.thickness, reservoir.viscosity,
                                reservoir.volumeFactor, storageTerms, rateTerms);
        std::vector<double> timeTable;
        const int timeNodes = buildTimeSchedule(timeTable, 1, wells, 40.0, 0.001, 89.0) + 1;
        PressureHistory history(timeNodes, std::vector<double>(tables.nodeCount + 1));
        history[0].assign(tables.nodeCount + 1, reservoir.initialPressure);
        int progress = 0;

        FemDriver driver;
        driver.options.solver = LinearSolver::cholesky;
        driver.options.timeScheme = TimeScheme::bdf2;
        driver.options.blockSet = "fissured-bench";  // never waits on other runs
        const DoublePorosity fissured{0.05, 1e-6, static_cast<MatrixShape>(rock < 0 ? 0 : rock)};
        if (rock >= 0) {
            driver.options.doublePorosity.subdomains = &fissured;
            driver.options.doublePorosity.count = 1;
        }
        driver.runTimeSteps(tables.elementTable, tables.nodeTable, tables.elementCount, tables.nodeCount, wells, 1,
                            timeTable, timeNodes, history, rateTerms, storageTerms,
                            subdomains.permeabilityMultipliers, subdomains.storageMultipliers,
                            tables.elementSubdomains, segments, boundary, &progress,
                            reservoirDiffusivity(reservoir), reservoir.anisotropyRatio);
        benchmark::DoNotOptimize(history.back().data());
        statistics = driver.statistics;
    }
    const double steps = statistics.stepCount > 0 ? statistics.stepCount : 1;
    const double stepMs =
        1000 * (statistics.assemblySeconds + statistics.factorisationSeconds + statistics.otherSeconds) / steps;
    state.counters["nodes"] = statistics.nodeCount;
    state.counters["assembly_ms"] = 1000 * statistics.assemblySeconds / steps;
    state.counters["factor_ms"] = 1000 * statistics.factorisationSeconds / steps;
    state.counters["rest_ms"] = 1000 * statistics.otherSeconds / steps;
    state.counters["factorisations"] = statistics.factorisations;
    state.counters["iterations"] = statistics.iterations;
    state.counters["step_ms"] = stepMs;
    if (rock < 0) homogeneousStepMs[about] = stepMs;
    else if (homogeneousStepMs.count(about)) state.counters["step_ratio"] = stepMs / homogeneousStepMs[about];
}
// Homogeneous first, so that the fissured runs of the size find its figure.
BENCHMARK(fissuredRun)
    ->ArgNames({"nodes", "rock"})
    ->ArgsProduct({{5000, 20000}, {-1, 0, 1, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
