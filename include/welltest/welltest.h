// The welltest library: numerical pressure-transient simulation on a Netgen
// 2D mesh, and the data of the log-log diagnostic plot.
//
// The entries have C linkage and take the records of records.h by pointer.
// The solver entries always return 0; problems are reported as lines on
// standard output. Only one simulation may run at a time per machine under
// the documented block names: a second one waits until the first has
// finished.
//
// The ...WithOptions entries take the options of options.h as well: a fast
// linear solve (LinearSolver::cholesky: the symmetric positive-definite form
// on CHOLMOD, about 8.5 times cheaper per step at 55000 nodes, well pressures
// within 1e-10 relative of the exact solve), a second-order time scheme
// (TimeScheme::bdf2), the threads of the solve, private block names so that
// runs go side by side, a lock timeout, cancellation, a sink for the
// library's lines and a report of the run; meshes past the plain entries'
// capacity (MeshCapacity::large) and only the pressure fields asked for
// (FieldTimes), for a memory linear in the nodes. With default options (the exact
// dgssv solve, backward Euler, one thread) they are the plain entries, to
// the last bit.
#pragma once

#include <welltest/options.h>
#include <welltest/records.h>

namespace nglib {
#include <nglib.h>
}

#if defined(WELLTEST_BUILDING_LIBRARY)
#define WELLTEST_API __attribute__((visibility("default")))
#else
#define WELLTEST_API
#endif

extern "C" {

// Simulates single-phase, slightly compressible liquid flow.
//
// stepsPerDecade, firstTime: the logarithmic time schedule (nodes per decade,
// and the time that fixes the first non-zero node). `reserved` is not read.
// wells: production nodes appended, wing and fracture dimensionless
// conductivities written, `history` replaced. segments: line elements
// appended. boundary: boundary nodes appended. timeSlices: replaced by one
// slice per time node. *progressStep receives the number of each time step
// before it is computed (written atomically, so another thread may poll it
// through std::atomic_ref); *timeNodeCount receives the number of time nodes
// before the stepping starts.
//
// A mesh of more than 59999 nodes or 119999 elements, a non-positive
// firstTime or stepsPerDecade are refused with one line on standard output:
// timeSlices and every well history come back empty and *timeNodeCount is 0.
WELLTEST_API int singlePhaseSolverNgmesh(
    int stepsPerDecade, int reserved, double firstTime,
    welltest::ReservoirParams* reservoir, nglib::Ng_Mesh* mesh,
    std::vector<welltest::WellRecord>* wells,
    std::vector<welltest::ZoneRecord>* zones,
    std::vector<welltest::SegmentFeature>* barriers,
    std::vector<welltest::SegmentFeature>* segments,
    welltest::OuterBoundary* boundary,
    std::vector<welltest::TimeSlice>* timeSlices,
    int* progressStep, int* timeNodeCount);

// The same simulation for a real gas of the given composition at the given
// reservoir temperature (°C). Pressures are gauge MPa. The gas viscosity,
// formation volume factor and compressibility at the initial pressure are
// written into *reservoir. Rates are gas rates at standard conditions.
// Pressures are converted back from pseudo-pressure only up to 80 MPa: node
// values beyond that (an initial pressure near or above 80 MPa) or not a
// number come back as 0, with one line on standard output.
WELLTEST_API int singlePhaseGasSolverNgmesh(
    const welltest::GasComposition* composition, double temperatureC,
    int stepsPerDecade, int reserved, double firstTime,
    welltest::ReservoirParams* reservoir, nglib::Ng_Mesh* mesh,
    std::vector<welltest::WellRecord>* wells,
    std::vector<welltest::ZoneRecord>* zones,
    std::vector<welltest::SegmentFeature>* barriers,
    std::vector<welltest::SegmentFeature>* segments,
    welltest::OuterBoundary* boundary,
    std::vector<welltest::TimeSlice>* timeSlices,
    int* progressStep, int* timeNodeCount);

// singlePhaseSolverNgmesh with options (options.h); a null options pointer
// means the defaults. A cancelled run returns the time nodes it computed:
// *timeNodeCount, timeSlices and the histories hold those only. A run that
// gave up waiting for the run lock returns like a refused call.
WELLTEST_API int singlePhaseSolverNgmeshWithOptions(
    const welltest::SolverOptions* options,
    int stepsPerDecade, int reserved, double firstTime,
    welltest::ReservoirParams* reservoir, nglib::Ng_Mesh* mesh,
    std::vector<welltest::WellRecord>* wells,
    std::vector<welltest::ZoneRecord>* zones,
    std::vector<welltest::SegmentFeature>* barriers,
    std::vector<welltest::SegmentFeature>* segments,
    welltest::OuterBoundary* boundary,
    std::vector<welltest::TimeSlice>* timeSlices,
    int* progressStep, int* timeNodeCount);

// singlePhaseGasSolverNgmesh with options, as above.
WELLTEST_API int singlePhaseGasSolverNgmeshWithOptions(
    const welltest::SolverOptions* options,
    const welltest::GasComposition* composition, double temperatureC,
    int stepsPerDecade, int reserved, double firstTime,
    welltest::ReservoirParams* reservoir, nglib::Ng_Mesh* mesh,
    std::vector<welltest::WellRecord>* wells,
    std::vector<welltest::ZoneRecord>* zones,
    std::vector<welltest::SegmentFeature>* barriers,
    std::vector<welltest::SegmentFeature>* segments,
    welltest::OuterBoundary* boundary,
    std::vector<welltest::TimeSlice>* timeSlices,
    int* progressStep, int* timeNodeCount);

// The log-log data of flow period *periodNumber (from 1) of a well history
// (x = time in h, y = pressure in MPa, ascending, point 0 at time 0). The
// period runs from Ts, exclusive, to Ts + its duration, inclusive, Ts being
// the running sum of the earlier durations as the time schedule forms it.
// One record is appended per history point inside the period, in time
// order: x = elapsed time since Ts (h), y = |pressure − pressure of the point
// just before the period| (MPa), z = dy/dX, extra = [pressure, X], X being
// the multi-rate superposition time (ln t for the first period).
//
// z: y itself for the first record; central differences for the inner
// records; backward differences for the last but one and for the last
// record, so every record carries a derivative. A zero step in X gives 0.
//
// Records already in *logLogPoints are left as they are; the new ones are
// appended after them and their derivatives use only the new records.
//
// Returns false, appending nothing and writing one line on standard output,
// for
// - a period number outside 1 … periodCount:
//     "流动段编号错误" (GBK bytes)
// - a period after the first whose rate equals the previous period's, for
//   which the superposition time does not exist (its weights would be
//   infinite):
//     "welltest: flow period N has the rate of the period before it, so it
//     has no superposition time"
// Returns false, silently, with fewer than two points in the period; a
// single point's record (extra = [pressure], z = 0) is still appended.
WELLTEST_API bool logLogPre(
    const std::vector<welltest::DataPoint>* wellHistory, const int* periodNumber,
    const double* periodDurations, const double* periodRates, int periodCount,
    std::vector<welltest::DataPoint>* logLogPoints);

}  // extern "C"
