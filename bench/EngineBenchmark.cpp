// Whole liquid runs of the FEM engine on Netgen meshes of about 5000, 20000
// and 55000 nodes (a 2000 m square, a 0.1 m well at its centre, a
// constant-pressure edge), 200 time nodes each: the solver sequence of the
// liquid entry, with the engine's own account of where the time goes.
//
// Each size runs the exact solve (dgssv, a fresh ordering and LU every step)
// and then the fast one (symmetric positive-definite form, CHOLMOD) in the
// same process; the fast runs state their ratio to the exact run of their
// size. Variants of the fast solve: a fresh factorisation every step (with
// the ordering the engine picks by size, with AMD, with METIS), and the
// engine's own, which reuses a factorisation across steps as the
// preconditioner of conjugate gradients; that one states how far its well
// pressures are from those of the fresh factorisations (well_rel_dev_fresh).
//
// Counters per run: nodes, nnz, steps, and per step the milliseconds of
// assembly (triangles and line features), of factorisation (dgssv:
// ordering, LU, triangular solves; CHOLMOD: numeric factorisation and
// solves, or the iterations) and of the rest (packing, copies, the
// elimination of the known rows, history rows); the one-off setup
// (adjacency, blocks, ordering and analysis), factorisations and iterations
// of the run, peak resident memory of the run in MB, and for the fast runs
// step_ratio (exact step / fast step) and memory_ratio (fast / exact). The
// label names the BLAS.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fem/FEM2DCompute.h"
#include "fem/SolverThreads.h"
#include "meshing/NetgenMesh.h"
#include "model/MeshImport.h"
#include "model/NodeTagging.h"
#include "model/ResultCollection.h"
#include "model/SubdomainProperties.h"
#include "model/TimeSchedule.h"
#include "model/WellCoefficients.h"

using namespace welltest;

namespace {

// Domain mesh size giving about 5000, 20000 and 55000 nodes.
const std::map<int, double> kDomainMaxh = {{5000, 33.0}, {20000, 15.3}, {55000, 9.1}};

std::string squareWithWell(double domainMaxh) {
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
                  domainMaxh);
    return text;
}

const meshing::NetgenMesh& meshOfAbout(int nodes) {
    static std::map<int, std::unique_ptr<meshing::NetgenMesh>> meshes;
    auto& mesh = meshes[nodes];
    if (!mesh)
        mesh = std::make_unique<meshing::NetgenMesh>(
            meshing::meshGeometryText(squareWithWell(kDomainMaxh.at(nodes)), {kDomainMaxh.at(nodes), 0.3}));
    return *mesh;
}

// Peak resident set of the process since the last reset, in MB. The heap
// that earlier runs freed is given back first, so that a run's peak is its
// own (plus the meshes, which every run shares).
void resetPeakMemory() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}
double peakMemoryMB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

EdgeRecord edge(double x0, double y0, double x1, double y1, int condition) {
    EdgeRecord e;
    e.start.x = x0, e.start.y = y0, e.end.x = x1, e.end.y = y1;
    e.condition = condition;
    return e;
}

// fresh*: the fast solve with a fresh factorisation every step (its
// ordering by size, AMD or METIS forced); fast: the fast solve as the
// engine runs it, reusing factorisations.
// fastLevels1, 2, 4: the engine's fast solve with its first guess taken
// from the last level, extrapolated linearly, or cubically from the last
// four, against its own quadratic extrapolation from three (fast).
enum Variant : int {
    exact = 0, fresh = 1, freshAmd = 2, freshMetis = 3, fast = 4, fastLevels1 = 5, fastLevels2 = 6, fastLevels4 = 7
};

bool reusesFactors(int variant) { return variant >= fast; }

struct ExactFigures {
    double stepMs = 0.0;
    double peakMB = 0.0;
    std::vector<double> wellPressures;
};
std::map<int, ExactFigures> exactBySize;
std::map<int, std::vector<double>> freshCholeskyBySize;  // well pressures, fresh factorisation every step

void wholeRun(benchmark::State& state) {
    const int about = static_cast<int>(state.range(0));
    const auto variant = static_cast<Variant>(state.range(1));
    // Every mesh first, so that every run, exact or fast, starts from the
    // same resident set.
    for (const auto& [size, maxh] : kDomainMaxh) meshOfAbout(size);
    const meshing::NetgenMesh& mesh = meshOfAbout(about);

    ReservoirParams reservoir{30.0, 10.0, 10.0, 1.0, 1.0, 0.2, 0.001, 1.0};
    RunStatistics statistics;
    double peak = 0.0;
    int timeNodes = 0;
    std::vector<double> wellPressures;
    for (auto _ : state) {
        resetPeakMemory();
        // The liquid entry's sequence, up to and after the engine.
        std::vector<WellRecord> wells(1);
        WellRecord& well = wells[0];
        well.type = 0;
        well.radius = 0.1;
        well.storageCoefficient = 0.05;
        well.periodCount = 1;
        // 40 nodes per decade from 0.001 h: the 200th time node is at 89 h.
        well.periodDurations[0] = 89.0;
        well.periodRates[0] = 10.0;
        OuterBoundary boundary;
        boundary.shape = 1;
        boundary.edges = {edge(-1000, -1000, 1000, -1000, 0), edge(1000, -1000, 1000, 1000, 1),
                          edge(1000, 1000, -1000, 1000, 1), edge(-1000, 1000, -1000, -1000, 1)};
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
        timeNodes = buildTimeSchedule(timeTable, 1, wells, 40.0, 0.001, 89.0) + 1;
        PressureHistory history(timeNodes, std::vector<double>(tables.nodeCount + 1));
        history[0].assign(tables.nodeCount + 1, reservoir.initialPressure);
        int progress = 0;

        FemDriver driver;
        // Blocks of this process's own: no wait for another run on the machine.
        static const std::string blocks = "engine-bench-" + std::to_string(getpid());
        driver.options.blockSet = blocks.c_str();
        driver.options.solver = variant == exact ? LinearSolver::exactLU : LinearSolver::cholesky;
        if (variant == freshAmd) driver.fastSolveTuning.metisFromNodes = 1 << 30;
        if (variant == freshMetis) driver.fastSolveTuning.metisFromNodes = 0;
        if (!reusesFactors(variant)) driver.fastSolveTuning.reuse.enabled = false;
        if (variant == fastLevels1) driver.fastSolveTuning.guessLevels = 1;
        if (variant == fastLevels2) driver.fastSolveTuning.guessLevels = 2;
        if (variant == fastLevels4) driver.fastSolveTuning.guessLevels = 4;
        driver.runTimeSteps(tables.elementTable, tables.nodeTable, tables.elementCount, tables.nodeCount, wells, 1,
                            timeTable, timeNodes, history, rateTerms, storageTerms,
                            subdomains.permeabilityMultipliers, subdomains.storageMultipliers,
                            tables.elementSubdomains, segments, boundary, &progress,
                            reservoirDiffusivity(reservoir), reservoir.anisotropyRatio);
        std::vector<TimeSlice> slices;
        collectResults(slices, wells, timeTable, history, timeNodes, tables.nodeCount);
        benchmark::DoNotOptimize(slices.data());
        wellPressures.clear();
        for (const DataPoint& p : wells[0].history) wellPressures.push_back(p.y);
        statistics = driver.statistics;
        peak = peakMemoryMB();
    }
    const double steps = statistics.stepCount > 0 ? statistics.stepCount : 1;
    state.counters["nodes"] = statistics.nodeCount;
    state.counters["nnz"] = statistics.entryCount;
    state.counters["timeNodes"] = timeNodes;
    state.counters["assembly_ms"] = 1000 * statistics.assemblySeconds / steps;
    state.counters["factor_ms"] = 1000 * statistics.factorisationSeconds / steps;
    state.counters["rest_ms"] = 1000 * statistics.otherSeconds / steps;
    state.counters["setup_ms"] = 1000 * statistics.setupSeconds;
    state.counters["peak_MB"] = peak;
    state.counters["factorisations"] = statistics.factorisations;
    state.counters["iterations"] = statistics.iterations;
    state.counters["it_per_step"] = statistics.iterations / steps;
    const double stepMs = 1000 * (statistics.assemblySeconds + statistics.factorisationSeconds +
                                  statistics.otherSeconds) / steps;
    state.counters["step_ms"] = stepMs;
    if (variant == exact) {
        exactBySize[about] = {stepMs, peak, wellPressures};
    } else if (exactBySize.count(about)) {
        const ExactFigures& e = exactBySize[about];
        state.counters["step_ratio"] = e.stepMs / stepMs;
        state.counters["memory_ratio"] = peak / e.peakMB;
        // Largest relative difference of the well pressure from the exact run.
        double worst = 0.0;
        for (std::size_t j = 0; j < wellPressures.size() && j < e.wellPressures.size(); ++j)
            worst = std::max(worst, std::fabs(wellPressures[j] - e.wellPressures[j]) / std::fabs(e.wellPressures[j]));
        state.counters["well_rel_dev"] = worst;
    }
    if (variant == fresh) freshCholeskyBySize[about] = wellPressures;
    if (reusesFactors(variant) && freshCholeskyBySize.count(about)) {
        const std::vector<double>& fresh = freshCholeskyBySize[about];
        double worst = 0.0;
        for (std::size_t j = 0; j < wellPressures.size() && j < fresh.size(); ++j)
            worst = std::max(worst, std::fabs(wellPressures[j] - fresh[j]) / std::fabs(fresh[j]));
        state.counters["well_rel_dev_fresh"] = worst;
    }
    state.SetLabel(loadedBlasName());
}
// Exact first, so that the fast runs of the size find its figures.
BENCHMARK(wholeRun)
    ->ArgNames({"nodes", "variant"})
    ->ArgsProduct({{5000, 20000, 55000}, {exact, fresh, freshAmd, freshMetis, fast, fastLevels1, fastLevels2, fastLevels4}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
