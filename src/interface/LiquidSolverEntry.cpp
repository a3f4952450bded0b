/*
 * Exposes the run on pressure itself through two C entry points: both end in runSolver with a
 * default FluidModel, so no gas property or pseudo-pressure step is set up here.
 */
#include <welltest/welltest.h>

#include "interface/SolverRun.h"

extern "C" WELLTEST_API int singlePhaseSolverNgmeshWithOptions(
    const welltest::SolverOptions* options, int stepsPerDecade, int /*reserved*/, double firstTime,
    welltest::ReservoirParams* reservoir, nglib::Ng_Mesh* mesh, std::vector<welltest::WellRecord>* wells,
    std::vector<welltest::ZoneRecord>* zones, std::vector<welltest::SegmentFeature>* barriers,
    std::vector<welltest::SegmentFeature>* segments, welltest::OuterBoundary* boundary,
    std::vector<welltest::TimeSlice>* timeSlices, int* progressStep, int* timeNodeCount) {
    // Filled by position: barriers and segments share one type, as do progressStep and
    // timeNodeCount, so swapping either pair would still compile.
    const welltest::SolverArguments arguments{stepsPerDecade, firstTime, reservoir, mesh,
                                              wells,          zones,     barriers,  segments,
                                              boundary,       timeSlices, progressStep,
                                              timeNodeCount};
    // A null options pointer gives a default SolverOptions, so runSolver receives an object it can
    // read either way.
    return welltest::runSolver(arguments, welltest::FluidModel{},
                               options ? *options : welltest::SolverOptions{});
}

extern "C" WELLTEST_API int singlePhaseSolverNgmesh(
    int stepsPerDecade, int reserved, double firstTime, welltest::ReservoirParams* reservoir,
    nglib::Ng_Mesh* mesh, std::vector<welltest::WellRecord>* wells,
    std::vector<welltest::ZoneRecord>* zones, std::vector<welltest::SegmentFeature>* barriers,
    std::vector<welltest::SegmentFeature>* segments, welltest::OuterBoundary* boundary,
    std::vector<welltest::TimeSlice>* timeSlices, int* progressStep, int* timeNodeCount) {
    // Null options select the defaults above; reserved is passed on but not read there.
    return singlePhaseSolverNgmeshWithOptions(nullptr, stepsPerDecade, reserved, firstTime, reservoir, mesh,
                                              wells, zones, barriers, segments, boundary, timeSlices,
                                              progressStep, timeNodeCount);
}
