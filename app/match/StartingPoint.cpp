/*
 * Gives a match its first guess of permeability, skin and storage by analysing the measured data
 * as straight lines, period by period. Each period that can be analysed yields a set of lines; k
 * with its skin, and then the storage, are sought from the latest period backwards. The results
 * are optional, and a note records the source or the absence of each. The caller fills only those
 * free parameters that ask for a start, moves them inside their bounds and appends the notes. This
 * has to happen before the parameter space is built, which reads the starts and derives default
 * bounds from them.
 */
#include "match/StartingPoint.h"

#include <cstdio>

#include "data/Interpretation.h"
#include "data/PeriodResponse.h"
#include "model/ModelFile.h"

namespace welltest::app {

namespace {

// Four significant digits, for the notes only; the starts themselves keep full precision.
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
                                    std::optional<std::pair<double, double>> unitSlope, UnitSystem noteUnits) {
    StraightLineStart start;
    // An index outside the model's wells throws here, a negative one too, as it turns into a huge
    // unsigned number.
    const Well& w = model.wells.at(static_cast<std::size_t>(well));
    // Returning with all three values empty is not a failure: the match then starts from the
    // model's own numbers.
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
            // The same ranges are tried in every period, as the period holding the line is not
            // known beforehand.
            ranges.semilog = semilog;
            ranges.unitSlope = unitSlope;
            // Added only if both calls succeed, so a position in this list is not a period number;
            // the notes take that from the response.
            analyses.push_back(analysePeriod(periodResponse(gauge, periods, p, window), periods, fp, ranges));
        } catch (const ModelError&) {
            // A period the data do not cover: no lines there.
        }
    }
    // Latest period first. A semilog line that yields no permeability leaves the search open, and
    // the period before is tried.
    for (auto a = analyses.rbegin(); a != analyses.rend() && !start.permeability; ++a)
        for (const LineResult& l : a->lines) {
            if (l.kind != LineKind::semilog) continue;
            // Both are read from one line, so the skin that goes with a k found here belongs to
            // that same k.
            start.permeability = resultValue(l, "permeability");
            start.skin = resultValue(l, "skin");
            if (start.permeability)
                start.notes.push_back("start: k " + text(*start.permeability) + " mD" +
                                      (start.skin ? ", S " + text(*start.skin) : std::string()) +
                                      " from the semilog line of period " + std::to_string(a->response.period) + " (" +
                                      range(l) + ", " + (l.rangeReason.empty() ? l.rangeSource : l.rangeReason) + ")");
        }
    // C from the unit slope of the period that gave k, else of the last with one.
    for (auto a = analyses.rbegin(); a != analyses.rend() && !start.storage; ++a)
        for (const LineResult& l : a->lines)
            if (l.kind == LineKind::unitSlope && (start.storage = resultValue(l, "storage")))
                start.notes.push_back("start: C " + text(fromMetric(*start.storage, Quantity::storage, noteUnits)) + " " +
                                      unitName(Quantity::storage, noteUnits) + " from the unit slope of period " +
                                      std::to_string(a->response.period) + " (" + range(l) + ")");
    if (!start.permeability) start.notes.push_back("no semilog line found in the data: k and S start from the model");
    if (!start.storage) start.notes.push_back("no unit slope found in the data: C starts from the model");
    return start;
}

// k, and the well's skin and storage, without a start of their own start
// from the data's straight lines, held within the bounds they are given.
void startFromStraightLines(std::vector<FreeParameter>& free, const MeasuredData& data,
                            const std::vector<FlowPeriod>& periods, const Model& model, int well,
                            const MatchSettings& settings, std::vector<std::string>& notes, UnitSystem noteUnits) {
    // Includes the well's index, so the skin or storage of another well in the model is not
    // touched.
    const std::string w = "/wells/" + std::to_string(well) + "/";
    const auto wanted = [&](const FreeParameter& p) {
        // A start given by the user, or a request to keep the model's, takes precedence over the
        // lines.
        return !p.start && !p.keepModelStart &&
               (p.path == "/reservoir/permeability" || p.path == w + "skin" || p.path == w + "storage");
    };
    bool any = false;
    for (const FreeParameter& p : free) any = any || wanted(p);
    // Spares the whole analysis, and adds no notes, when no parameter would use the result.
    if (!any) return;
    const StraightLineStart lines = straightLineStart(data, periods, model, well, settings.logLog.window,
                                                      settings.semilogRange, settings.unitSlopeRange, noteUnits);
    notes.insert(notes.end(), lines.notes.begin(), lines.notes.end());
    for (FreeParameter& p : free) {
        if (!wanted(p)) continue;
        // The last case can only be storage, because wanted lets through just these three paths.
        const std::optional<double> value = p.path == "/reservoir/permeability" ? lines.permeability
                                            : p.path == w + "skin"              ? lines.skin
                                                                                : lines.storage;
        // The start stays empty, and ParameterSpace then falls back on the value in the model.
        if (!value) continue;
        double v = *value;
        // ParameterSpace rejects a start outside its bounds, so a line's k of 350 with a maximum
        // of 300 has to start at 300.
        if (p.lower && v < *p.lower) v = *p.lower;
        if (p.upper && v > *p.upper) v = *p.upper;
        const Quantity q = p.path == w + "storage" ? Quantity::storage : Quantity::none;
        // An exact comparison is enough here: v is a copy and differs only if a bound has replaced
        // it.
        if (v != *value)
            notes.push_back(p.path + ": the straight line's " + text(fromMetric(*value, q, noteUnits)) +
                            " lies outside the bounds; the match starts at " + text(fromMetric(v, q, noteUnits)));
        // Bounds not given will now be spread around this value: a k of 50 gets 0.5 to 5000,
        // whatever the model holds.
        p.start = v;
    }
}

}  // namespace welltest::app
