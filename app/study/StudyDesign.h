// What a study varies and how its cases are chosen: parameters (numeric
// fields of the base model, each with levels or a distribution) and the
// design that turns them into cases.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "study/Distribution.h"

namespace welltest::app {

struct StudyParameter {
    std::string name;       // its column in cases.csv
    std::string pointer;    // JSON pointer into the model file
    double base = 0.0;      // the value in the base model
    // Levels (a list of values, or a range): a grid takes each of them; a
    // Latin hypercube draws among them with equal probabilities.
    std::vector<double> levels;
    std::optional<Distribution> distribution;  // instead of levels
    bool logScale = false;  // a log range or a log-scaled distribution: plots colour by log value
};

enum class DesignKind { grid, oneAtATime, latinHypercube };

struct StudyDesign {
    DesignKind kind = DesignKind::grid;
    int samples = 0;         // Latin hypercube
    std::uint64_t seed = 1;  // Latin hypercube
};

struct StudyCase {
    int number = 0;               // from 1, in the order of the design
    std::vector<double> values;   // one per parameter
    int varied = -1;              // one-at-a-time: the parameter moved from its base; -1 for the base case
};

// The largest number of cases a study may have.
inline constexpr int kMaxStudyCases = 1000000;

// The cases of the design:
// - grid: every combination of the levels, the last parameter varying
//   fastest;
// - one at a time: the base case (every parameter at its base value), then
//   for each parameter its levels (a distribution: its 10th and 90th
//   percentiles), the others at their base values; a level equal to the
//   base value is the base case and is not repeated;
// - Latin hypercube: `samples` cases; each parameter's probability range
//   is cut into `samples` equal strata, each stratum is used exactly once
//   (in an order shuffled per parameter) at a uniformly drawn point, and the
//   value is the distribution's quantile there (levels: the level whose
//   equal share of probability holds the point).
// Throws StudyError (path "design") when the design cannot be made.
std::vector<StudyCase> designCases(const std::vector<StudyParameter>& parameters, const StudyDesign& design);

// "grid", "oneAtATime", "latinHypercube"
const char* designName(DesignKind kind);

}  // namespace welltest::app
