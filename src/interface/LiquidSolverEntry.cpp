#include <cstdio>

#include <welltest/welltest.h>

extern "C" WELLTEST_API int singlePhaseSolverNgmesh(
    int stepsPerDecade, int reserved, double firstTime, welltest::ReservoirParams* reservoir,
    nglib::Ng_Mesh* mesh, std::vector<welltest::WellRecord>* wells,
    std::vector<welltest::ZoneRecord>* zones, std::vector<welltest::SegmentFeature>* barriers,
    std::vector<welltest::SegmentFeature>* segments, welltest::OuterBoundary* boundary,
    std::vector<welltest::TimeSlice>* timeSlices, int* progressStep, int* timeNodeCount) {
    std::fputs("singlePhaseSolverNgMesh\n", stdout);
    std::fflush(stdout);
    return 0;
}
