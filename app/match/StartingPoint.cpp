#include "match/StartingPoint.h"

#include <cstdio>

#include "data/Interpretation.h"
#include "data/PeriodResponse.h"
#include "model/ModelFile.h"

namespace welltest::app {

namespace {

std::string text(double v) {
    char t[32];
    std::snprintf(t, sizeof t, "%.4g", v);
    return t;
}

std::string range(const LineResult& l) { return text(l.from) + " to " + text(l.to) + " h"; }

}  // namespace

StraightLineStart straightLineStart(const MeasuredData& data, const std::vector<FlowPeriod>& periods,
                                    const Model& model, int well, double window,
                                    std::optional<std::pair<double, double>> semilog,
                                    std::optional<std::pair<double, double>> unitSlope) {
    StraightLineStart start;
    const Well& w = model.wells.at(static_cast<std::size_t>(well));
    if (model.fluid.gas || w.kind != WellKind::vertical) {
        start.notes.push_back("no start from the data's straight lines: they are drawn for a vertical well in a liquid");
        return start;
    }
    FormationProperties fp;
    fp.thickness = model.reservoir.thickness;
    fp.viscosity = model.reservoir.viscosity;
    fp.volumeFactor = model.reservoir.volumeFactor;
    fp.porosity = model.reservoir.porosity;
    fp.totalCompressibility = model.reservoir.totalCompressibility;
    fp.wellRadius = w.radius;
    const GaugeData gauge = gaugeData(data);
    std::vector<PeriodAnalysis> analyses;
    for (int p = 1; p <= static_cast<int>(periods.size()); ++p) {
        try {
            LineRanges ranges;
            ranges.semilog = semilog;
            ranges.unitSlope = unitSlope;
            analyses.push_back(analysePeriod(periodResponse(gauge, periods, p, window), periods, fp, ranges));
        } catch (const ModelError&) {
            // A period the data do not cover: no lines there.
        }
    }
    for (auto a = analyses.rbegin(); a != analyses.rend() && !start.permeability; ++a)
        for (const LineResult& l : a->lines) {
            if (l.kind != LineKind::semilog) continue;
            start.permeability = resultValue(l, "permeability");
            start.skin = resultValue(l, "skin");
            if (start.permeability)
                start.notes.push_back("start: k " + text(*start.permeability) + " mD" +
                                      (start.skin ? ", S " + text(*start.skin) : std::string()) +
                                      " from the semilog line of period " + std::to_string(a->response.period) + " (" +
                                      range(l) + ", " + l.rangeSource + ")");
        }
    // C from the unit slope of the period that gave k, else of the last with one.
    for (auto a = analyses.rbegin(); a != analyses.rend() && !start.storage; ++a)
        for (const LineResult& l : a->lines)
            if (l.kind == LineKind::unitSlope && (start.storage = resultValue(l, "storage")))
                start.notes.push_back("start: C " + text(*start.storage) + " m³/MPa from the unit slope of period " +
                                      std::to_string(a->response.period) + " (" + range(l) + ")");
    if (!start.permeability) start.notes.push_back("no semilog line found in the data: k and S start from the model");
    if (!start.storage) start.notes.push_back("no unit slope found in the data: C starts from the model");
    return start;
}

}  // namespace welltest::app
