// Hand-built engine runs that exercise one feature of the discretisation
// each (and one that has them all): a storage well, constant-pressure and
// no-flow edges, zones, a barrier strip, anisotropy, a conductive segment,
// fracture wings through a well, transverse fractures on a wellbore path,
// a drawdown followed by a build-up. Small enough to run in a fraction of a
// second, large enough that every term reaches the well.
#pragma once

#include <string>
#include <vector>

#include "support/EngineCase.h"

namespace welltest::testing {

struct FeatureCase {
    std::string name;
    EngineCase engine;
};

// The table of cases, in a fixed order.
std::vector<FeatureCase> featureCases();

// The case of that name (throws std::out_of_range when there is none).
FeatureCase featureCase(const std::string& name);

// The case with every term over three periods of 4 h: no flow, a drawdown
// and a build-up. The rate sets in after a still start, so the field starts
// uniform and the response is smooth from time 0. The time table is the
// caller's.
EngineCase everythingOverADrawdownAndBuildUp();

// Pressure of well 0 at every time node: the mean over its production nodes.
std::vector<double> wellPressures(const EngineCase& c, const PressureHistory& history);

}  // namespace welltest::testing
