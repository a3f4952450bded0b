/*
 * Works out the horizontal reference levels of a log-log plot, one line for each pairing of a
 * permeability with a distinct rate change. The permeabilities are gathered first, then the rate
 * changes of the chosen periods, and two nested loops combine them. The level is computed from the
 * library's quantities and turned into the model's units only as it is stored and written into the
 * label.
 */
#include "plot/RadialFlowLines.h"

#include <cmath>
#include <cstdio>

#include <welltest/unit_constants.h>

#include "geometry/Plane.h"
#include "output/OutputUnits.h"

namespace welltest::app {

namespace {

std::string format(const char* pattern, double a, double b = 0.0) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

}  // namespace

std::vector<ReferenceLine> radialFlowLines(const Model& model, const ReservoirParams& res, std::size_t well,
                                           const std::vector<FlowPeriod>& schedule, const std::vector<int>& periods) {
    // Permeabilities to draw: the reservoir's, and that of the zone the well is in.
    struct Permeability {
        double k;
        std::string name;
    };
    std::vector<Permeability> ks{{res.permeability, "reservoir"}};
    const Well& w = model.wells.at(well);
    // A multi-fractured well is placed by the first point of its path, so that path must not be
    // empty, and the zone of that point stands for the whole well.
    const Point at = w.kind == WellKind::multiFractured ? w.path.front() : w.location;
    for (const Zone& z : model.zones)
        if (insidePolygon(at, z.polygon)) {
            if (z.permeabilityMultiplier != 1.0) ks.push_back({res.permeability * z.permeabilityMultiplier, "zone " + z.name});
            break;  // zones do not overlap
        }

    // Rate changes of the periods, each level once.
    std::vector<double> changes;
    for (int p : periods) {
        // Periods count from 1, so period p is schedule[p - 1], and the first is measured against
        // a rate of zero. Rates of 50 then 80 give changes of 50 and 30.
        const double dq = std::fabs(schedule.at(p - 1).rate - (p >= 2 ? schedule.at(p - 2).rate : 0.0));
        bool known = false;
        // The tolerance is relative to dq, so equal steps that differ by rounding give one line. A
        // zero change is dropped below, as its level would be zero.
        for (double c : changes) known |= std::fabs(c - dq) <= 1e-9 * dq;
        if (!known && dq > 0.0) changes.push_back(dq);
    }
    const OutputUnits units = outputUnits(model);
    // The constant of the run the lines are drawn over.
    const double rateConstant = unitConstantValues(model.schedule.unitConstants).radialFlow;
    std::vector<ReferenceLine> lines;
    for (const Permeability& k : ks) {
        for (double dq : changes) {
            ReferenceLine line;
            line.value = reportedPressure(rateConstant * dq * res.viscosity * res.volumeFactor / (2.0 * k.k * res.thickness), model);
            line.label = "radial flow, " + k.name + format(" k = %g mD: %.3g ", k.k, line.value) + units.pressureChange;
            if (changes.size() > 1) {
                const std::string rateUnit = model.units == UnitSystem::metric ? "m³/d" : units.rate;
                line.label += format(" (Δq = %g ", reportedRate(dq, model)) + rateUnit + ")";
            }
            lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace welltest::app
