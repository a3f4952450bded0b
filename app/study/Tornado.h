// The bars of a tornado plot from a one-at-a-time study: for every
// parameter, the figure at its lowest and highest value (the base case
// counts as a value of every parameter), widest swing first.
#pragma once

#include <map>
#include <optional>

#include "plot/TornadoPlot.h"
#include "study/StudyFile.h"

namespace welltest::app {

struct TornadoData {
    double base = 0.0;              // the figure of the base case
    std::vector<TornadoBar> bars;   // widest |atHigh - atLow| first
};

// `figure` holds the figure of every case that gave one, by case number;
// none without a base-case figure.
std::optional<TornadoData> tornadoOf(const Study& study, const std::map<int, double>& figure);

}  // namespace welltest::app
