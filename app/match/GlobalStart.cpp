/*
 * Borrows the study code's Latin hypercube to draw the varied parameters uniformly in the scaled
 * unknowns, then writes each case over a copy of the start.
 */
#include "match/GlobalStart.h"

#include <algorithm>

#include "study/StudyDesign.h"

namespace welltest::app {

std::vector<std::vector<double>> globalStagePoints(const ParameterSpace& space, const std::vector<double>& u0,
                                                   const std::vector<bool>& varied, int samples, std::uint64_t seed) {
    std::vector<StudyParameter> drawn;
    std::vector<std::size_t> index;
    for (std::size_t j = 0; j < space.size() && j < varied.size(); ++j) {
        if (!varied[j]) continue;
        const ResolvedParameter& p = space.parameters()[j];
        StudyParameter s;
        s.name = p.label;
        s.pointer = p.path;
        Distribution d;
        d.kind = DistributionKind::uniform;
        d.low = space.toScaled(j, p.lower);
        d.high = space.toScaled(j, p.upper);
        s.distribution = d;
        drawn.push_back(s);
        // Ties position i of a case's values to its parameter: with only parameters 0 and 2
        // varied, values[1] goes to u[2].
        index.push_back(j);
    }
    // Returns no points, not even the start, which the caller appends itself.
    if (drawn.empty() || samples < 1) return {};
    StudyDesign design;
    design.kind = DesignKind::latinHypercube;
    design.samples = samples;
    design.seed = seed;
    std::vector<std::vector<double>> points;
    for (const StudyCase& c : designCases(drawn, design)) {
        std::vector<double> u = u0;
        for (std::size_t i = 0; i < index.size(); ++i) u[index[i]] = c.values[i];
        points.push_back(std::move(u));
    }
    return points;
}

// One or two varied parameters give 8 samples, three give 12, six or more 24.
int globalStageSamples(int varied) { return std::clamp(4 * varied, 8, 24); }

}  // namespace welltest::app
