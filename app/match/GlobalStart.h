// The global stage of a match: before the local fit, a small Latin
// hypercube of forward runs over the bounds of the parameters that have no
// start (log-uniform where the parameter is on a log scale, i.e. uniform in
// the scaled unknowns u), run side by side; the best few points, with the
// start itself, become the starts of local fits, and the best local result
// is the match's. A start an order of magnitude off then still reaches the
// minimum, which Levenberg-Marquardt from a far start may not: the misfit
// of a storage-and-skin model has long flat valleys where the pressure sees
// none of the parameters.
//
// The design is a study's (study/StudyDesign.h): each parameter's range in
// u cut into equal strata, each stratum used once, in a fixed seed's order,
// so that a match run again samples the same points.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "match/ParameterSpace.h"

namespace welltest::app {

// Points of the design, one per sample: the start `u0` with the `varied`
// parameters drawn over their bounds.
std::vector<std::vector<double>> globalStagePoints(const ParameterSpace& space, const std::vector<double>& u0,
                                                   const std::vector<bool>& varied, int samples,
                                                   std::uint64_t seed = 1);

// The number of samples for this many varied parameters: enough that each
// parameter's range is cut into strata a factor of about 2 to 3 wide at the
// default bounds (a factor 100 either side), few enough to cost little
// beside the local fits.
int globalStageSamples(int varied);

// How many of the best points are refined by local fits.
inline constexpr int kGlobalStageLocalFits = 3;

// What the global stage did, for the console and match.json.
struct GlobalStageReport {
    bool used = false;
    std::string reason;               // why it ran, or why not
    std::vector<std::string> varied;  // labels of the sampled parameters
    int samples = 0;                  // points of the design
    int runs = 0;                     // forward runs of the design
    int localFits = 0;                // local fits made (the start among them)
    int chosen = 0;                   // the local fit taken, from 1 (1: the one from the match's start)
    int localRuns = 0;                // forward runs of the local fits not taken
    double seconds = 0.0;             // wall time of the design's runs and the local fits not taken
};

}  // namespace welltest::app
