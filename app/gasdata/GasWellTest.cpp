/*
 * Analyses a gas well test with the straight-line methods by first turning its gauge pressures
 * into normalised ones. The gauge is converted and a property scale built at the static pressure,
 * the period analysis runs on the normalised record, and the pressures read off its lines are
 * turned back. This is done once on pseudo-pressure, where build-ups may be re-read in
 * pseudo-time, and once on pressure squared. Each reading then yields a permeability, a
 * rate-dependent skin and a deliverability. Values stay metric until the JSON and text writers at
 * the end convert pressures and rates to the user's units.
 */
#include "gasdata/GasWellTest.h"

#include <algorithm>
#include <cmath>

#include <welltest/unit_constants.h>

#include "data/DataUnits.h"
#include "model/UnitSystem.h"
#include "data/PeriodResponse.h"
#include "gasdata/PseudoTime.h"
#include "model/ModelFile.h"
#include "output/NumberText.h"

namespace welltest::app {

using oj = nlohmann::ordered_json;

namespace {

constexpr double kExpEuler = 1.7810724179901979;  // e^γ

double toUserPressure(double mpa, UnitSystem u) { return u == UnitSystem::field ? mpa / kMegapascalsPerPsi : mpa; }
// Field rates are in thousands of standard cubic feet, hence the 1000: the divisor is the number
// of cubic metres in one Mscf.
double toUserRate(double sm3, UnitSystem u) {
    return u == UnitSystem::field ? sm3 / (1000.0 * kStandardCubicMetresPerScf) : sm3;
}
const char* pressureUnit(UnitSystem u) { return u == UnitSystem::field ? "psig" : "MPa (gauge)"; }
const char* rateUnit(UnitSystem u) { return u == UnitSystem::field ? "Mscf/d" : "Sm3/d"; }

// The last reading inside (start, end], or none.
std::optional<double> lastReading(const GaugeData& g, double start, double end) {
    std::optional<double> p;
    // A reading exactly at the start belongs to the period before. The 1e-9 h allowance keeps a
    // reading at the very end from being lost to rounding in the summed durations. The scan runs
    // to the end of the record and keeps the last match, so it relies on the readings being in
    // time order.
    for (std::size_t i = 0; i < g.size(); ++i)
        if (g.time[i] > start && g.time[i] <= end + 1e-9) p = g.pressure[i];
    return p;
}

}  // namespace

// Works on a copy of the gauge, so the test keeps its readings as they were given. The shift from
// absolute to gauge has to come first, because the static pressure and the range of the scale are
// both taken from the shifted values.
GasConversion convertGasGauge(const MeasuredTest& test, const GasComposition& composition, double temperatureC,
                              const std::string& compositionName) {
    GasConversion c;
    c.gauge = test.gauge;
    const PressureReference reference = test.gauge.report.reference;
    if (reference == PressureReference::absolute) {
        for (double& p : c.gauge.pressure) p -= kStandardPressure;
        for (double& p : c.gauge.firstReading) p -= kStandardPressure;
        c.notes.push_back("gas: the gauge's absolute pressures less one atmosphere (0.101325 MPa) are the gauge pressures "
                          "the gas correlations take");
    } else if (reference == PressureReference::unstated) {
        c.notes.push_back("gas: the gauge's pressures say neither absolute nor gauge; taken as gauge, as the program's "
                          "runs write them (give --pressure-unit MPa(a) or psia for absolute readings)");
    }
    const double staticPressure = periodResponse(c.gauge, test.periods, 1, 0.0).startPressure;
    // Starting from the static pressure keeps p_i inside the range even if no reading is higher,
    // and readings that are not finite are passed over so that they cannot set the top of the
    // scale.
    double highest = staticPressure;
    for (double p : c.gauge.pressure)
        if (std::isfinite(p)) highest = std::max(highest, p);
    c.scale = makePseudoPressureScale(composition, temperatureC, staticPressure, highest,
                                      {compositionName, "--temperature", "the gauge pressures of " + test.gauge.file});
    c.notes.push_back("gas: properties at the static pressure before the test, p_i " + significant(staticPressure, 6) +
                      " MPa (gauge)");
    return c;
}

// The first readings are converted along with the record; left as they were, they would be plain
// pressures beside normalised ones. Times and the stored conversion are not touched.
GaugeData normalisedGauge(const GasConversion& conversion, GasVariable variable) {
    GaugeData g = conversion.gauge;
    for (double& p : g.pressure) p = normalisedPressure(conversion.scale, variable, p);
    for (double& p : g.firstReading) p = normalisedPressure(conversion.scale, variable, p);
    return g;
}

// Any viscosity and volume factor given are replaced by those at p_i, since the normalising factor
// contains the same μ_i B_gi and the lines would otherwise give a wrong k. A compressibility that
// was given is kept; only a missing one is filled with the gas's own, and a note says so.
FormationProperties gasFormationProperties(FormationProperties given, const PseudoPressureScale& scale,
                                           std::vector<std::string>& notes) {
    given.viscosity = scale.reference.viscosity;
    given.volumeFactor = scale.reference.volumeFactor;
    if (!given.totalCompressibility) {
        given.totalCompressibility = scale.reference.compressibility;
        notes.push_back("gas: c_t is the gas's compressibility at p_i, " + significant(scale.reference.compressibility) +
                        " 1/MPa (give --compressibility to add the rock's and the water's)");
    }
    return given;
}

// Works in place, so it must run once on each fresh set of analyses, with the variable the gauge
// was normalised in. A second call would convert pressures that are already gauge pressures.
// Slopes, k and skins are left alone because they belong to the normalised line.
void pressuresOfLines(std::vector<PeriodAnalysis>& analyses, const PseudoPressureScale& scale, GasVariable variable) {
    for (PeriodAnalysis& a : analyses)
        for (LineResult& l : a.lines) {
            bool changed = false;
            for (ResultValue& v : l.values)
                if (v.key == "pStar" || v.key == "averagePressure") {
                    v.value = pressureOfNormalised(scale, variable, v.value);
                    changed = true;
                }
            if (changed)
                l.notes.push_back(std::string("p* and p̄ read on the ") + gasVariableName(variable) +
                                  " line and given back as gauge pressures");
        }
}

// Combines the semilog lines of the periods into one k and one skin fit, refers each flow's last
// reading to its starting pressure, and passes both to the deliverability. Results that lack their
// data stay empty and leave a note, so a test with few periods still comes through.
GasAnalysis gasAnalysis(GasVariable variable, std::vector<PeriodAnalysis> analyses, const GasConversion& conversion,
                        const std::vector<FlowPeriod>& periods, const FormationProperties& fp,
                        const std::vector<PeriodKind>& kinds) {
    GasAnalysis g;
    g.variable = variable;
    g.periods = std::move(analyses);
    const PseudoPressureScale& scale = conversion.scale;

    std::vector<ApparentSkin> skins;
    double kSum = 0.0;
    int kCount = 0;
    for (const PeriodAnalysis& a : g.periods)
        for (const LineResult& l : a.lines) {
            if (l.kind != LineKind::semilog) continue;
            // The mean is over lines, not periods: a period with two semilog lines counts twice.
            if (const auto k = resultValue(l, "permeability")) {
                kSum += *k;
                ++kCount;
            }
            const int p = a.response.period;
            // A rate step from q_{j−1} to q_j adds D (q_j² − q_{j−1}²) to the drop, which divided
            // by the step is D (q_j + q_{j−1}); the apparent skin is therefore straight against
            // the sum. A first flow at 50000 and the shut-in after it both plot at 50000, and a
            // step from 50000 to 80000 plots at 130000.
            const double q = periods[p - 1].rate + (p >= 2 ? periods[p - 2].rate : 0.0);
            if (const auto s = resultValue(l, "skin"); s && q > 0.0) skins.push_back({p, q, *s});
        }
    if (kCount > 0) g.permeability = kSum / kCount;
    g.nonDarcy = fitNonDarcySkin(skins);
    if (!g.nonDarcy)
        g.notes.push_back("non-Darcy skin needs the apparent skins of two periods of different rates (" +
                          std::to_string(skins.size()) + " here)");

    // The flowing periods' last readings, each from the pressure it started at after a shut-in.
    std::vector<FlowPoint> flows;
    // The reference pressure moves only at a shut-in that has a reading. For rates 100, 0, 200,
    // 300 the first flow is referred to p_i, and the last two share the pressure at the end of
    // period 2.
    double from = scale.referencePressure, start = 0.0;
    for (int p = 1; p <= static_cast<int>(periods.size()); ++p) {
        const double end = start + periods[p - 1].duration;
        const auto last = lastReading(conversion.gauge, start, end);
        // The list of marks may be shorter than the periods, or empty; the rest count as unmarked.
        const PeriodKind kind = static_cast<std::size_t>(p) <= kinds.size() ? kinds[p - 1] : PeriodKind::unmarked;
        if (periods[p - 1].rate > 0.0 && last) flows.push_back({p, periods[p - 1].rate, from, *last, kind});
        if (periods[p - 1].rate == 0.0 && last) from = *last;
        start = end;
    }
    // The square needs absolute pressure, hence the added atmosphere: zero gauge gives 0.101325² ≈
    // 0.01027 MPa², not zero. The scale is captured by reference, which is enough because the
    // function is used only while this call runs.
    const auto potential = [&scale, variable](double p) {
        return variable == GasVariable::pseudoPressure ? pseudoPressureAt(scale, p)
                                                       : (p + kStandardPressure) * (p + kStandardPressure);
    };
    std::optional<std::pair<double, double>> stabilised;
    // Collects the name of every input that is absent, so that one note can list them together. An
    // empty string is also the condition under which the optionals below may be dereferenced.
    std::string missing;
    if (!g.permeability) missing += " k (a semilog line)";
    if (!(g.nonDarcy || !skins.empty())) missing += " S";
    if (!fp.area) missing += " --area";
    if (!fp.thickness) missing += " --thickness";
    if (!fp.wellRadius) missing += " --well-radius";
    if (missing.empty()) {
        const double k = *g.permeability, h = *fp.thickness, rw = *fp.wellRadius;
        // Both forms turn q/(k h) into a drop of the chosen potential. Pseudo-pressure needs the
        // temperature in kelvin. For the square, the liquid-like coefficient with μ_i B_gi gives a
        // pressure drop, and 2 P_i, with P_i absolute, turns that into a drop of P².
        const double cT = variable == GasVariable::pseudoPressure
                              ? kExactUnitConstants.gasRadialFlow * (scale.temperatureC + 273.15)
                              : 2.0 * (scale.referencePressure + kStandardPressure) * kRateConstant *
                                    scale.reference.viscosity * scale.reference.volumeFactor;
        // The area and the square of the well radius must be in the same unit. With 4 A = 1e6, a
        // shape factor of 31.62 and a radius of 0.1, the logarithm's argument is about 1.776e6 and
        // the result about 7.19.
        const double pD = 0.5 * std::log(4.0 * *fp.area / (kExpEuler * fp.shapeFactor * rw * rw));
        double S = 0.0, D = 0.0;
        if (g.nonDarcy) {
            S = g.nonDarcy->skin;
            // A negative fitted coefficient counts as zero here, so b cannot fall below zero. The
            // fit itself keeps its sign and is reported as found.
            D = std::max(0.0, g.nonDarcy->coefficient);
        } else {
            // The check above guarantees at least one skin when there is no fit. D stays 0, so b
            // is 0 and the open flow becomes simply drop / a.
            S = skins.front().skin;
            g.notes.push_back("the stabilised deliverability takes the one apparent skin S' as the skin, with no "
                              "rate-dependent part");
        }
        stabilised = std::make_pair(cT / (k * h) * (pD + S), cT * D / (k * h));
    } else {
        g.notes.push_back("no stabilised deliverability: it needs" + missing);
    }
    g.deliverability = deliverability(flows, scale.referencePressure, potential, gasVariableKey(variable),
                                      variable == GasVariable::pseudoPressure ? "MPa2/(mPa.s)" : "MPa2", stabilised);
    return g;
}

// Runs the whole gas analysis. The order matters: the conversion supplies the scale, the scale
// supplies the formation properties, and both must be ready before a period is read. The notes are
// copied only after those two steps, so that theirs are included.
GasTestAnalysis analyseGasTest(const MeasuredTest& test, const GasComposition& composition, double temperatureC,
                               const std::string& compositionName, const FormationProperties& given,
                               const LineRanges& ranges, double window, std::optional<int> period,
                               std::vector<std::string>& problems, bool pseudoTime) {
    GasTestAnalysis g;
    g.conversion = convertGasGauge(test, composition, temperatureC, compositionName);
    g.properties = gasFormationProperties(given, g.conversion.scale, g.conversion.notes);
    g.notes = g.conversion.notes;  // results.json's gas.notes too
    // One reading in a given variable: normalise, analyse, and bring the line pressures back. What
    // it returns is therefore already in gauge pressures.
    const auto read = [&](GasVariable v, std::vector<std::string>& warnings) {
        std::vector<PeriodAnalysis> a =
            analysePeriods(normalisedGauge(g.conversion, v), test.periods, g.properties, ranges, window, period, warnings);
        pressuresOfLines(a, g.conversion.scale, v);
        return a;
    };
    g.periods = read(GasVariable::pseudoPressure, problems);
    if (pseudoTime) {
        std::string done;
        for (PeriodAnalysis& a : g.periods) {
            const int p = a.response.period;
            // Only a shut-in with a period before it is re-read. Flowing periods, and a shut-in
            // that opens the test, keep their lines against plain time.
            if (p < 2 || test.periods[p - 1].rate != 0.0) continue;
            const PseudoTimeGauge t = inPseudoTime(g.conversion.gauge, test.periods, p, g.conversion.scale,
                                                   *g.properties.totalCompressibility);
            // Only the gauge is exchanged; the scale stays the same, so the normalised pressures
            // and the k and skin drawn from them remain comparable with the first reading.
            GasConversion shifted = g.conversion;
            shifted.gauge = t.gauge;
            std::vector<std::string> refused;
            std::vector<PeriodAnalysis> b;
            // A refusal here is not fatal: the period keeps the analysis it already has against
            // Δt, the reason is added to the problems, and the loop goes on to the next build-up.
            try {
                b = analysePeriods(normalisedGauge(shifted, GasVariable::pseudoPressure), t.periods, g.properties,
                                   ranges, window, p, refused);
            } catch (const ModelError& e) {
                problems.push_back("period " + std::to_string(p) + " in pseudo-time: " + e.what() +
                                   "; its lines are read against Δt");
                continue;
            }
            // These lines are fresh from the analysis and still normalised, unlike the ones they
            // replace, so they need their own conversion before they take the old place.
            pressuresOfLines(b, g.conversion.scale, GasVariable::pseudoPressure);
            a = std::move(b.front());
            for (LineResult& l : a.lines) l.notes.push_back("read against the pseudo-time Δt_a (h)");
            done += (done.empty() ? "" : "; ") + std::string("period ") + std::to_string(p) + ": Δt " +
                    significant(t.shutInHours, 4) + " h is Δt_a " + significant(t.pseudoHours, 4) +
                    " h, weight (μc_t)_i/(μc_t) down to " + significant(t.lowestRatio, 3);
        }
        const std::string note = done.empty() ? "gas: pseudo-time asked for, but the test has no build-up to read in it"
                                              : "gas: build-ups on pseudo-pressure read against the pseudo-time "
                                                "Δt_a = ∫ (μc_t)_i/(μc_t)(p_ws) dt (pressure squared against Δt): " + done;
        // The notes were copied from the conversion earlier, so a late note has to be added to
        // both lists to appear in both.
        g.notes.push_back(note);
        g.conversion.notes.push_back(note);
    }
    // The periods refused on pressure squared are those refused on pseudo-pressure: said once.
    std::vector<std::string> again;
    // The analyses are passed by value, so g.periods remains filled for the caller. The last
    // flowing readings come from the unshifted gauge and the original periods, even when build-ups
    // were re-read in pseudo-time.
    g.variables.push_back(
        gasAnalysis(GasVariable::pseudoPressure, g.periods, g.conversion, test.periods, g.properties, test.periodKinds));
    g.variables.push_back(gasAnalysis(GasVariable::pressureSquared, read(GasVariable::pressureSquared, again), g.conversion,
                                      test.periods, g.properties, test.periodKinds));
    return g;
}

namespace {

// JSON has no form for NaN or infinity, so such a value is written as null, just like one that is
// absent.
oj optionalNumber(const std::optional<double>& v) { return v && std::isfinite(*v) ? oj(*v) : oj(nullptr); }

// The correlation is written only for the fitted line, as the others carry a set r2 of 1. The
// comparison is with the exact source text given in the deliverability code, so the two must
// change together. a and b stay per Sm3/d; only the open flow is converted.
oj litJson(const LitLine& l, UnitSystem u) {
    oj o;
    o["source"] = l.source;
    o["a"] = l.a;
    o["b"] = l.b;
    if (l.source == "test points") o["r2"] = l.r2;
    o["openFlow"] = l.openFlow ? oj(toUserRate(*l.openFlow, u)) : oj(nullptr);
    return o;
}

oj analysisJson(const GasAnalysis& g, UnitSystem u) {
    oj o;
    oj lines = oj::array();
    for (const PeriodAnalysis& a : g.periods)
        for (const LineResult& l : a.lines)
            if (l.kind == LineKind::semilog) {
                oj x;
                x["period"] = a.response.period;
                x["from_h"] = l.from;
                x["to_h"] = l.to;
                x["permeability_mD"] = optionalNumber(resultValue(l, "permeability"));
                x["apparentSkin"] = optionalNumber(resultValue(l, "skin"));
                lines.push_back(x);
            }
    o["semilog"] = lines;
    o["permeability_mD"] = optionalNumber(g.permeability);
    const std::string rate = rateUnit(u);
    // A coefficient per rate converts the opposite way to a rate: one Mscf is about 28.32 Sm3, so
    // D = 1e-5 per Sm3/d becomes about 2.83e-4 per Mscf/d, and D times q is the same in both
    // units.
    const double perRate = u == UnitSystem::field ? 1000.0 * kStandardCubicMetresPerScf : 1.0;
    if (g.nonDarcy) {
        const NonDarcyFit& f = *g.nonDarcy;
        oj n;
        n["abscissa"] = "q_j + q_{j-1}, " + rate;
        oj pts = oj::array();
        for (const ApparentSkin& p : f.points)
            pts.push_back({{"period", p.period}, {"rate", toUserRate(p.rate, u)}, {"apparentSkin", p.skin}});
        n["points"] = pts;
        n["skin"] = f.skin;
        n["skinError"] = optionalNumber(f.skinError);
        n["nonDarcyCoefficient"] = f.coefficient * perRate;
        n["nonDarcyCoefficientError"] = f.coefficientError ? oj(*f.coefficientError * perRate) : oj(nullptr);
        n["nonDarcyCoefficientUnit"] = "per " + rate;
        n["r2"] = f.r2;
        n["rms"] = f.rms;
        n["notes"] = f.notes;
        o["nonDarcySkin"] = n;
    } else {
        o["nonDarcySkin"] = nullptr;
    }
    const Deliverability& d = g.deliverability;
    oj del;
    del["test"] = d.testKind;
    del["rateUnit"] = rate;
    del["pressureUnit"] = pressureUnit(u);
    del["potentialUnit"] = d.potentialUnit;
    del["staticPressure"] = toUserPressure(d.staticPressure, u);
    oj pts = oj::array();
    // The potential drop is not converted, in field units either; potentialUnit above says what it
    // is in.
    for (const DeliverabilityPoint& p : d.points)
        pts.push_back({{"period", p.period},
                       {"rate", toUserRate(p.rate, u)},
                       {"startPressure", toUserPressure(p.startPressure, u)},
                       {"flowingPressure", toUserPressure(p.flowingPressure, u)},
                       {"potentialDrop", p.potentialDrop}});
    del["points"] = pts;
    if (d.backPressure)
        del["backPressure"] = {{"C", d.backPressure->c},
                               {"n", d.backPressure->n},
                               {"r2", d.backPressure->r2},
                               {"openFlow", toUserRate(d.backPressure->openFlow, u)}};
    else
        del["backPressure"] = nullptr;
    // Lines that could not be drawn are written as null and not left out, so a reader finds the
    // same keys for each test.
    del["lit"] = d.lit ? litJson(*d.lit, u) : oj(nullptr);
    del["stabilisedLit"] = d.stabilised ? litJson(*d.stabilised, u) : oj(nullptr);
    if (d.extended) {
        const DeliverabilityPoint& p = *d.extended;
        oj e;
        e["point"] = {{"period", p.period},
                      {"rate", toUserRate(p.rate, u)},
                      {"startPressure", toUserPressure(p.startPressure, u)},
                      {"flowingPressure", toUserPressure(p.flowingPressure, u)},
                      {"potentialDrop", p.potentialDrop}};
        e["lit"] = d.extendedLit ? litJson(*d.extendedLit, u) : oj(nullptr);
        if (d.extendedBackPressure)
            e["backPressure"] = {{"C", d.extendedBackPressure->c},
                                 {"n", d.extendedBackPressure->n},
                                 {"openFlow", toUserRate(d.extendedBackPressure->openFlow, u)}};
        else
            e["backPressure"] = nullptr;
        del["extendedFlow"] = e;
    } else {
        del["extendedFlow"] = nullptr;
    }
    oj ipr = oj::array();
    for (const IprPoint& p : d.ipr)
        ipr.push_back({{"flowingPressure", toUserPressure(p.flowingPressure, u)}, {"rate", toUserRate(p.rate, u)}});
    del["ipr"] = ipr;
    // The deliverability's notes and the analysis's own are joined in a copy, the line-fitting
    // ones first; the analysis is not altered.
    std::vector<std::string> notes = d.notes;
    notes.insert(notes.end(), g.notes.begin(), g.notes.end());
    del["notes"] = notes;
    o["deliverability"] = del;
    return o;
}

}  // namespace

// Each analysis is stored under the key of its variable, so two analyses of the same variable in
// the list would leave only the later one. The ordered type keeps the keys in the order they are
// set here.
nlohmann::ordered_json gasJson(const GasConversion& c, const std::vector<GasAnalysis>& analyses, UnitSystem u) {
    const PseudoPressureScale& s = c.scale;
    oj o;
    o["temperature_C"] = s.temperatureC;
    o["staticPressure"] = toUserPressure(s.referencePressure, u);
    o["pressureUnit"] = pressureUnit(u);
    o["atStaticPressure"] = {{"zFactor", s.reference.zFactor},
                             {"viscosity_mPa_s", s.reference.viscosity},
                             {"volumeFactor", s.reference.volumeFactor},
                             {"compressibility_per_MPa", s.reference.compressibility},
                             {"pseudoPressure_MPa2_per_mPa_s", s.reference.pseudoPressure}};
    o["normalisation"] = "p_n = p_i + f (m(p) - m(p_i)), f = mu_i B_gi T_sc / (2 p_sc T) = " + shortest(s.factor) +
                         " MPa per MPa2/(mPa.s); the lines' k and S' from Delta p_n with mu_i, B_gi, c_t";
    o["notes"] = c.notes;
    for (const GasAnalysis& g : analyses) o[gasVariableKey(g.variable)] = analysisJson(g, u);
    return o;
}

// Builds the same results as readable text, one block for each variable. A quantity that was not
// obtained is mostly skipped, where the JSON would show null. The conversion's notes are not
// printed here; only those of the fits and the deliverability are.
std::string gasText(const GasConversion& c, const std::vector<GasAnalysis>& analyses, UnitSystem u) {
    const PseudoPressureScale& s = c.scale;
    const std::string rate = rateUnit(u), pu = u == UnitSystem::field ? "psig" : "MPa";
    const double perRate = u == UnitSystem::field ? 1000.0 * kStandardCubicMetresPerScf : 1.0;
    std::string out = "gas at " + significant(fromMetric(s.temperatureC, Quantity::temperature, u)) + " " +
                      unitName(Quantity::temperature, u) + ", p_i " + significant(toUserPressure(s.referencePressure, u), 6) +
                      " " + pu + ": Z " + significant(s.reference.zFactor) + ", μ " + significant(s.reference.viscosity) +
                      " mPa·s, B_g " + significant(s.reference.volumeFactor) + ", c_g " +
                      significant(s.reference.compressibility) + " 1/MPa\n";
    for (const GasAnalysis& g : analyses) {
        out += std::string(gasVariableName(g.variable)) + ":";
        if (g.permeability) out += " k " + significant(*g.permeability) + " mD (mean of the semilog lines)";
        out += "\n";
        if (g.nonDarcy) {
            const NonDarcyFit& f = *g.nonDarcy;
            out += "  non-Darcy skin from " + std::to_string(f.points.size()) + " periods (S' against q_j + q_j-1):";
            for (const ApparentSkin& p : f.points)
                out += " p" + std::to_string(p.period) + " " + significant(toUserRate(p.rate, u)) + " " + rate + " S' " +
                       significant(p.skin, 3) + ";";
            // The coefficient and its error take the same factor, so their ratio holds in both
            // unit systems; an error that is not known drops out with its ± sign.
            out += "\n    S = " + significant(f.skin) + (f.skinError ? " ± " + significant(*f.skinError, 2) : "") +
                   ", D = " + significant(f.coefficient * perRate) +
                   (f.coefficientError ? " ± " + significant(*f.coefficientError * perRate, 2) : "") + " per " + rate +
                   ", R² " + significant(f.r2, 5) + "\n";
            for (const std::string& n : f.notes) out += "    " + n + "\n";
        }
        const Deliverability& d = g.deliverability;
        out += "  deliverability, " + d.testKind + ", " + std::to_string(d.points.size()) + " points\n";
        if (d.backPressure)
            out += "    back-pressure: n " + significant(d.backPressure->n) + ", C " + significant(d.backPressure->c) + " " +
                   "Sm3/d per (" + d.potentialUnit + ")^n, R² " + significant(d.backPressure->r2, 5) + ": AOF " +
                   significant(toUserRate(d.backPressure->openFlow, u)) + " " + rate + "\n";
        // Shared by the three kinds of LIT line so that they read alike. The coefficients are
        // printed per Sm3/d whatever the user's units, as the label says, while the open flow
        // beside them is converted.
        const auto lit = [&](const char* name, const LitLine& l) {
            out += std::string("    ") + name + ": a " + significant(l.a) + ", b " + significant(l.b) + " (" + d.potentialUnit +
                   " per Sm3/d, per (Sm3/d)²): AOF " +
                   (l.openFlow ? significant(toUserRate(*l.openFlow, u)) + " " + rate : std::string("not given")) + "\n";
        };
        if (d.lit) lit("LIT of the test points", *d.lit);
        if (d.extended) {
            out += "    extended flow: period " + std::to_string(d.extended->period) + ", " +
                   significant(toUserRate(d.extended->rate, u)) + " " + rate + " from the static pressure\n";
            // These two lines exist only when the test's own lines do, so the extended flow can be
            // listed without them; a note from the deliverability then tells why.
            if (d.extendedBackPressure)
                out += "    stabilised back-pressure (the extended flow, n of the test): C " +
                       significant(d.extendedBackPressure->c) + ": AOF " +
                       significant(toUserRate(d.extendedBackPressure->openFlow, u)) + " " + rate + "\n";
            if (d.extendedLit) lit("stabilised LIT (the extended flow, b of the test)", *d.extendedLit);
        }
        if (d.stabilised) lit("stabilised LIT (k, S, D and the area)", *d.stabilised);
        for (const std::string& n : d.notes) out += "    " + n + "\n";
        for (const std::string& n : g.notes) out += "    " + n + "\n";
    }
    return out;
}

}  // namespace welltest::app
