// The program's view of the library's time schedule.
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "model/ModelFile.h"
#include "model/TimeNodes.h"

using namespace welltest::app;

namespace {

Model twoPeriods(double first, double second) {
    nlohmann::json m = nlohmann::json::parse(R"({
      "reservoir": { "initialPressure": 30, "permeability": 20, "thickness": 10, "viscosity": 1,
                     "volumeFactor": 1.2, "porosity": 0.15, "totalCompressibility": 0.001 },
      "wells": [ { "name": "W1", "location": [0, 0] } ],
      "boundary": { "shape": "circle", "radius": 1000 }
    })");
    m["wells"][0]["flowPeriods"] = {{{"duration", first}, {"rate", 50}}, {{"duration", second}, {"rate", 0}}};
    return parseModel(m.dump());
}

// The step after the node at the end of the first period.
double stepAfterFirstEnd(const Model& model) {
    const std::vector<double> nodes = plannedTimeNodes(model);
    const double end = model.wells[0].flowPeriods[0].duration;
    for (std::size_t k = 1; k + 1 < nodes.size(); ++k)
        if (nodes[k] == end) return nodes[k + 1] - nodes[k];
    return NAN;
}

TEST(TimeNodes, EveryPeriodEndRestartsTheLogarithmicGrowth) {
    // 24 h falls inside a step; 1000 h lands on a node of the schedule
    // (10^(−3 + 120/20)), where the library would not restart.
    for (double first : {24.0, 10.0, 1000.0}) {
        SCOPED_TRACE(first);
        const Model model = twoPeriods(first, 1000.0);
        const std::vector<double> nodes = plannedTimeNodes(model);
        const double smallest = nodes[2] - nodes[1];
        // The step is a difference of running sums near `first`: rounding of
        // a few units in the last place of `first` on top.
        EXPECT_NEAR(stepAfterFirstEnd(model), smallest, 1e-9 * smallest + 8e-16 * first);
        EXPECT_NEAR(model.wells[0].flowPeriods[0].duration, first, 1e-9 * first);
        EXPECT_DOUBLE_EQ(nodes.back(), first + 1000.0);
    }
}

}  // namespace
