/*
 * Runs one well case through the liquid solver on a ready mesh and turns the well history into
 * drawdown and derivative series, which are then measured against a reference curve. The series
 * share one index, so a time and its values stay paired. Entries without a usable derivative hold
 * NaN, and the comparison passes over them. Problems are reported as non-fatal test failures, so
 * the caller still gets a result.
 */
#include "SimulatedWellTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

#include <welltest/welltest.h>

namespace welltest::physics {

WellResponse simulate(testing::SolverCase& c, const meshing::NetgenMesh& mesh, int well,
                      const SolverOptions* options) {
    WellResponse r;
    r.nodes = mesh.nodeCount();
    r.elements = mesh.elementCount();
    const auto start = std::chrono::steady_clock::now();
    ::testing::internal::CaptureStdout();
    singlePhaseSolverNgmeshWithOptions(options, c.stepsPerDecade, 0, c.firstTime, &c.reservoir, mesh.get(), &c.wells, &c.zones,
                            &c.barriers, &c.segments, &c.boundary, &c.timeSlices, &c.progressStep,
                            &c.timeNodeCount);
    // Capture has to end before the printf below, or the mesh line would be swallowed with the
    // solver's output.
    const std::string out = ::testing::internal::GetCapturedStdout();
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.timeNodes = c.timeNodeCount;
    if (out != "singlePhaseSolverNgMesh\n" &&
        out.find("waiting for it to finish") == std::string::npos)
        ADD_FAILURE() << "unexpected output of the solver:\n" << out;

    const std::vector<DataPoint>& history = c.wells[well].history;
    const double p0 = c.reservoir.initialPressure;
    // Node 0 is the initial state, so entry k of the series belongs to history node k + 1.
    for (std::size_t j = 1; j < history.size(); ++j) {
        r.time.push_back(history[j].x);
        r.drawdown.push_back(p0 - history[j].y);
    }
    // The derivative as the host gets it: logLogPre on the first period,
    // whose inner records carry central differences in ln t. The first
    // record (z = Δp) and the last one are no derivatives to compare.
    const std::size_t n = r.time.size();
    r.derivative.assign(n, std::numeric_limits<double>::quiet_NaN());
    const WellRecord& w = c.wells[well];
    std::vector<DataPoint> points;
    int period = 1;
    if (!logLogPre(&c.wells[well].history, &period, w.periodDurations.data(), w.periodRates.data(), w.periodCount,
                   &points))
        ADD_FAILURE() << "logLogPre refused the well history";
    // Only inner records are copied. With 8 entries and 5 records for period 1, entries 1 to 3 get
    // values; 0, 4 and the later periods stay NaN.
    for (std::size_t k = 1; k + 1 < points.size() && k < n; ++k) r.derivative[k] = points[k].z;

    std::printf("[ mesh     ] %d nodes, %d elements, %d time nodes, %.2f s\n", r.nodes, r.elements,
                r.timeNodes, r.seconds);
    ::testing::Test::RecordProperty("nodes", r.nodes);
    ::testing::Test::RecordProperty("timeNodes", r.timeNodes);
    ::testing::Test::RecordProperty("solverMilliseconds", static_cast<int>(r.seconds * 1000));
    return r;
}

Deviation compareOver(const std::vector<double>& time, const std::vector<double>& simulated,
                      const std::function<double(double)>& reference, double from, double to,
                      double tolerance, const std::string& what) {
    Deviation d;
    for (std::size_t k = 0; k < time.size(); ++k) {
        if (time[k] < from || time[k] > to || std::isnan(simulated[k])) continue;
        // The deviation is relative: 0.97 against a reference of 1.0 gives 0.03, which fails a
        // tolerance of 0.02.
        const double e = std::fabs(simulated[k] / reference(time[k]) - 1.0);
        ++d.compared;
        if (e > d.worst) d.worst = e, d.at = time[k];
    }
    std::printf("[ compare  ] %s: worst %.3f %% at %.4g h over %d nodes (%.4g to %.4g h)\n", what.c_str(),
                100 * d.worst, d.at, d.compared, from, to);
    // At least four nodes must count, since an empty window would otherwise pass with a worst
    // deviation of 0.
    EXPECT_GT(d.compared, 3) << what << ": too few nodes in range";
    EXPECT_LE(d.worst, tolerance) << what << ": worst relative deviation at t = " << d.at << " h";
    return d;
}

}  // namespace welltest::physics
