#include "run/ImpossibleResults.h"

#include <algorithm>
#include <cmath>

#include "output/NumberText.h"

namespace welltest::app {

namespace {

std::string number(double v) { return significant(v, 6); }

// A negative rate means injection. One such period in one well switches off the test against the
// initial pressure for every well.
bool anyWellInjects(const Model& model) {
    for (const Well& w : model.wells)
        for (const FlowPeriod& p : w.flowPeriods)
            if (p.rate < 0.0) return true;
    return false;
}

}  // namespace

std::vector<std::string> impossibleResults(const Model& model, const SimulationResult& result) {
    std::vector<std::string> found;
    const double p0 = model.reservoir.initialPressure;
    const bool gas = model.fluid.gas;  // gauge pressures; the pseudo-pressure table ends at 0

    // Without injection the pressure can only fall; the discretisation may
    // overshoot by rounding and, on obtuse elements, by a small share of the
    // drawdown.
    double lowest = p0;
    for (const WellRecord& w : result.records.wells)
        for (const DataPoint& p : w.history)
            if (std::isfinite(p.y)) lowest = std::min(lowest, p.y);
    const double overshoot = 1e-6 * p0 + 1e-3 * (p0 - lowest);
    const bool onlyProduction = !anyWellInjects(model);
    const std::string beyond = ": the inputs are beyond what the computation resolves";
    // Pressures in the model's units, as the user wrote them.
    const auto pressure = [&model](double v) {
        return number(fromMetric(v, Quantity::pressure, model.units)) + " " + unitName(Quantity::pressure, model.units);
    };

    for (std::size_t i = 0; i < result.records.wells.size() && i < model.wells.size(); ++i) {
        const std::string& name = model.wells[i].name;
        for (const DataPoint& p : result.records.wells[i].history) {
            const std::string at = " at " + number(p.x) + " h";
            if (!std::isfinite(p.y)) {
                found.push_back(name + ": the pressure" + at + " is " + number(p.y) + ", not a number" + beyond);
                break;
            }
            if (gas ? p.y <= 0.0 : p.y < 0.0) {
                found.push_back(name + ": the pressure falls to " + pressure(p.y) + at +
                                (gas ? ", atmospheric or below" : ", below zero absolute") +
                                ": the reservoir cannot deliver the rate (check the rate, permeability, thickness, "
                                "skin and boundary)");
                break;
            }
            if (onlyProduction && p.y > p0 + overshoot) {
                found.push_back(name + ": the pressure rises to " + pressure(p.y) + at + ", above the initial " +
                                pressure(p0) + ", although no well injects" + beyond);
                break;
            }
        }
    }
    // A run that kept no field (or not all) has the library's account of the
    // first value that is not finite; a gas run's come back as 0 in the
    // fields, so only a liquid run's are looked at, as in the fields.
    if (result.report.nonFiniteNode > 0 && !gas) {
        found.push_back("pressure field: node " + std::to_string(result.report.nonFiniteNode) + " at " +
                        number(result.report.nonFiniteTime) + " h is not a finite number" + beyond);
        return found;
    }
    for (const TimeSlice& s : result.slices) {
        const auto bad = std::find_if(s.pressures.begin(), s.pressures.end(), [](double v) { return !std::isfinite(v); });
        if (bad != s.pressures.end()) {
            found.push_back("pressure field: node " + std::to_string(bad - s.pressures.begin() + 1) + " at " +
                            number(s.time) + " h is " + number(*bad) + ", not a number" + beyond);
            break;
        }
    }
    return found;
}

}  // namespace welltest::app
