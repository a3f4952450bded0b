/*
 * Turns the pressure response of flow periods into straight-line fits and the well and reservoir
 * figures that follow from them. analysePeriods builds a response for a period and passes it to
 * analysePeriod, which tries the unit slope, then the semilog line with its Horner companion and
 * later semilog lines, then the square-root, quarter-root and Cartesian lines. That order matters,
 * because the permeability found by the semilog line feeds the fracture results after it. Inputs
 * that are absent or lines that cannot be drawn do not stop the analysis: the figures are left out
 * and, as a rule, a note says what was needed.
 */
#include "data/Interpretation.h"

#include <cmath>
#include <numbers>

#include "data/BourdetDerivative.h"
#include "data/FlatDerivative.h"
#include "model/ModelFile.h"
#include "output/NumberText.h"

namespace welltest::app {

namespace {

// The smoothing window and band of the plateau search.
constexpr double kPlateauWindow = 0.5;
constexpr double kPlateauBand = 0.02;
// How far the derivative may stray from Δp on the unit slope.
constexpr double kUnitSlopeBand = 0.05;

// 2π a / b: the material balance's 1/24 (exactly, with the exact constants).
constexpr double kPseudoSteadyFactor = 2.0 * std::numbers::pi * kRateConstant / kDiffusivityConstant;

// Joins the names whose flag is false: porosity and well radius absent but compressibility present
// gives "--porosity, --well-radius". With nothing absent the text is empty, so callers use it
// where at least one of the listed inputs is known to be missing.
std::string missing(const std::vector<std::pair<const char*, bool>>& inputs) {
    std::string out;
    for (const auto& [option, have] : inputs)
        if (!have) out += (out.empty() ? "" : ", ") + std::string(option);
    return out;
}

// The points a line is fitted to, as first and last index with both ends included, or none, and
// the words that tell the reader where the range came from.
struct Fitted {
    std::optional<std::pair<std::size_t, std::size_t>> range;
    std::string source;
};

// A range given by the user wins even when it holds too few points: the result is then empty,
// without falling back on the range found, so that a line is never drawn somewhere the user did
// not ask for.
Fitted chooseRange(const std::vector<double>& elapsed, const std::optional<std::pair<double, double>>& given,
                   const std::optional<std::pair<std::size_t, std::size_t>>& found, const std::string& foundSource) {
    if (given) return {pointsIn(elapsed, given->first, given->second), "given"};
    return {found, foundSource};
}

// Starts a result without fitting it; the caller sets the fit. The range must hold valid indices
// of r.elapsed. The axis x is kept for the whole period, not cut to the range, so that the same
// indices serve x, r.elapsed and r.change.
LineResult line(LineKind kind, const PeriodResponse& r, const std::vector<double>& x, std::pair<std::size_t, std::size_t> range,
                const std::string& source) {
    LineResult l;
    l.kind = kind;
    l.rangeSource = source;
    l.from = r.elapsed[range.first];
    l.to = r.elapsed[range.second];
    l.x = x;
    return l;
}

// The key is what resultValue later looks up, so a changed key also breaks the results that are
// built on this value.
void add(LineResult& l, const char* key, const char* symbol, double value, const char* unit) {
    l.values.push_back({key, symbol, value, unit});
}

const char* rangeOption(LineKind kind) {
    switch (kind) {
        case LineKind::unitSlope: return "--unit-slope-range";
        case LineKind::semilog: return "--semilog-range";
        case LineKind::squareRoot: return "--sqrt-range";
        case LineKind::quarterRoot: return "--quarter-root-range";
        case LineKind::cartesian: return "--cartesian-range";
        // Horner's line has no option of its own because it is fitted over the semilog line's
        // points.
        case LineKind::horner: return "--semilog-range";
    }
    return "";
}

// A build-up's flow efficiency and productivity index, from p̄ where the
// line has it, else from p*.
void wellPerformance(LineResult& l, const PeriodResponse& r, const std::vector<FlowPeriod>& periods, double m,
                     const std::optional<double>& skin) {
    // The line must already hold "pStar", which is read without a check when there is no average
    // pressure; the caller adds both before coming here.
    const auto average = resultValue(l, "averagePressure");
    const double reservoir = average ? *average : *resultValue(l, "pStar");
    // The absolute value lets injection through the same formulas, where the reservoir pressure
    // lies below that of the well.
    const double drawdown = std::fabs(reservoir - r.startPressure);
    // r.period counts from 1 and the vector from 0, so the period before the shut-in is at
    // r.period - 2.
    const double lastRate = periods[r.period - 2].rate;
    // Written as a negation so that a NaN drawdown leaves here too, as a zero one does, before
    // anything is divided by it.
    if (!(drawdown > 0.0)) return;
    // The share of the drawdown left once the skin's part, 2 m S, is taken off. With a drawdown of
    // 5 MPa, m = 0.2 and S = 5 the skin takes 2 MPa and FE is 0.6; a negative skin gives more than
    // 1.
    if (skin) add(l, "flowEfficiency", "FE", (drawdown - 2.0 * m * *skin) / drawdown, "");
    add(l, lastRate < 0 ? "injectivityIndex" : "productivityIndex", lastRate < 0 ? "II" : "PI",
        std::fabs(lastRate) / drawdown, "m3/d/MPa");
    if (!average)
        l.notes.push_back(std::string(skin ? "FE and " : "") + (lastRate < 0 ? "II" : "PI") +
                          " from p*, with no --area for p̄ (a bounded reservoir's p̄ lies below p*)");
}

// Horner's line of a build-up over the semilog line's range; none for a
// period that is not a shut-in after flow.
std::optional<LineResult> hornerLine(const PeriodResponse& r, const std::vector<FlowPeriod>& periods,
                                     const FormationProperties& fp, std::pair<std::size_t, std::size_t> range,
                                     const std::string& source) {
    const auto producingTime = hornerProducingTime(r, periods);
    if (!producingTime) return std::nullopt;
    const double tp = *producingTime;
    const double lastRate = periods[r.period - 2].rate;
    // lineAxis works out the producing time again from the same inputs, so it cannot come back
    // empty after the test above.
    LineResult l = line(LineKind::horner, r, lineAxis(LineKind::horner, r, periods), range, source);
    const std::vector<double>& x = l.x;
    l.fit = fitLine(x, r.change, range.first, range.second);
    const double m = l.fit.slope, b = l.fit.intercept;
    add(l, "producingTime", "t_p", tp, "h");
    add(l, "slope", "m", m, "MPa per ln cycle");
    // One log10 cycle is ln 10 ≈ 2.303 natural ones: a slope of 0.2 per ln cycle is about 0.461
    // per log cycle.
    add(l, "slopePerLogCycle", "m10", m * std::log(10.0), "MPa per log cycle");
    // The negated test also catches a NaN slope. The line is still returned with its slopes, so
    // the reader sees what was fitted and why nothing follows from it.
    if (!(m > 0)) {
        l.notes.push_back("the line does not rise: no Horner results");
        return l;
    }
    if (fp.viscosity && fp.volumeFactor && fp.thickness) {
        const double k = kRateConstant * std::fabs(lastRate) * *fp.viscosity * *fp.volumeFactor / (2.0 * *fp.thickness * m);
        add(l, "permeability", "k", k, "mD");
    }
    // The axis ln(Δt / (t_p + Δt)) tends to 0 as the shut-in goes on for ever, so the intercept is
    // the pressure change there and p* needs no extrapolation step.
    add(l, "pStar", "p*", r.pressureOfChange(b), "MPa");
    // Rates are compared exactly, over the periods before the shut-in; rates of 50, 30 and then 0
    // bring the note, 50 and then 0 does not.
    bool oneRate = true;
    for (int i = 0; i < r.period - 1; ++i) oneRate = oneRate && periods[i].rate == lastRate;
    if (!oneRate)
        l.notes.push_back("t_p = N_p / q of the last rate: Horner's one-rate approximation of the history, which the "
                          "semilog (superposition) line takes whole");
    return l;
}

// The semilog lines of a period after its first (--semilog-range given
// again): each its own k and S, and the second against the first the
// slope ratio, the time the two lines cross and the distance of a sealing
// fault that would make them (Interpretation.h).
void laterSemilogLines(PeriodAnalysis& out, const std::vector<FlowPeriod>& periods, const FormationProperties& fp,
                       const LineRanges& ranges) {
    // Must run after the first semilog line has been added to out.lines, since it looks for that
    // line there.
    if (ranges.laterSemilog.empty()) return;
    const PeriodResponse& r = out.response;
    // An index rather than a pointer or reference, because the push_back at the end of the loop
    // may move the lines in memory.
    std::optional<std::size_t> first;
    for (std::size_t i = 0; i < out.lines.size() && !first; ++i)
        if (out.lines[i].kind == LineKind::semilog) first = i;
    if (!first) {
        out.notes.push_back("semilog: the later --semilog-range lines need the first one, which the period does not give");
        return;
    }
    const bool haveMuB = fp.viscosity && fp.volumeFactor && fp.thickness;
    const double dq = std::fabs(r.rateChange);
    for (std::size_t n = 0; n < ranges.laterSemilog.size(); ++n) {
        const auto& [from, to] = ranges.laterSemilog[n];
        const std::string name = "semilog line " + std::to_string(n + 2);
        const auto idx = pointsIn(r.elapsed, from, to);
        // A range with too few points is skipped with a note and the rest go on. If it is the
        // first of the later ranges, no slope comparison is made at all, because that belongs to n
        // = 0.
        if (!idx) {
            out.notes.push_back(name + ": --semilog-range " + significant(from) + "," + significant(to) +
                                " holds fewer than three points of " + periodName(periods, r.period));
            continue;
        }
        LineResult l = line(LineKind::semilog, r, r.superposition, *idx, "given, line " + std::to_string(n + 2));
        l.fit = fitLine(r.superposition, r.change, idx->first, idx->second);
        const double m = l.fit.slope, b = l.fit.intercept;
        add(l, "slope", "m", m, "MPa per ln cycle");
        add(l, "slopePerLogCycle", "m10", m * std::log(10.0), "MPa per log cycle");
        if (m > 0 && haveMuB) {
            const double k = kRateConstant * dq * *fp.viscosity * *fp.volumeFactor / (2.0 * *fp.thickness * m);
            add(l, "permeability", "k", k, "mD");
            if (fp.porosity && fp.totalCompressibility && fp.wellRadius) {
                const double eta = k / (kDiffusivityConstant * *fp.viscosity * *fp.porosity * *fp.totalCompressibility);
                add(l, "skin", "S", 0.5 * (b / m - std::log(eta / (*fp.wellRadius * *fp.wellRadius)) - kSemilogConstant), "");
            }
        }
        // The comparison is between the first semilog line and the first of the later ones;
        // further lines get their own k and S but no ratio or distance.
        if (n == 0) {
            const LineResult& one = out.lines[*first];
            const double m1 = one.fit.slope, b1 = one.fit.intercept;
            add(l, "slopeRatio", "m2/m1", m / m1, "");
            // Keeps the divisor m - m1 below positive, and turns away a first line that does not
            // rise as well as NaN slopes.
            if (!(m > m1 && m1 > 0)) {
                l.notes.push_back("the line is not steeper than the first: no crossing time or fault distance");
            } else {
                // Where the lines cross in F; e^F is the elapsed time of a
                // drawdown (F = ln Δt), Agarwal's equivalent time of a build-up.
                const double tx = std::exp((b1 - b) / (m - m1));
                // Setting m1 F + b1 = m F + b gives F = (b1 - b) / (m - m1). With m1 = 0.2, b1 =
                // 1.0, m = 0.4 and b = 0.6, F is 2 and t_x = e² ≈ 7.39 h.
                add(l, "crossingTime", "t_x", tx, "h");
                // A permeability on the first line implies that the viscosity was given, which is
                // why the distance reads it without testing it again.
                const auto k1 = resultValue(one, "permeability");
                if (k1 && fp.porosity && fp.totalCompressibility)
                    add(l, "faultDistance", "L", std::sqrt(*k1 * tx / (kFaultConstant * *fp.porosity * *fp.viscosity *
                                                                        *fp.totalCompressibility)),
                        "m");
                else
                    l.notes.push_back("L needs the first line's k, --porosity and --compressibility");
                // Ratios from 1.75 to 2.25 pass as a doubling. Outside that the distance is still
                // reported, with the note beside it.
                if (std::fabs(m / m1 - 2.0) > 0.25)
                    l.notes.push_back("the slopes' ratio is not near 2: L is that of a single sealing fault, which these "
                                      "lines do not show");
            }
        }
        out.lines.push_back(std::move(l));
    }
}

}  // namespace

// The wording for people, used in the notes below; lineKindKey has the matching identifier without
// spaces. A new kind needs a case in both and in rangeOption, or it falls through to an empty
// text.
const char* lineKindName(LineKind kind) {
    switch (kind) {
        case LineKind::unitSlope: return "unit slope";
        case LineKind::semilog: return "semilog";
        case LineKind::squareRoot: return "square root";
        case LineKind::quarterRoot: return "quarter root";
        case LineKind::cartesian: return "Cartesian";
        case LineKind::horner: return "Horner";
    }
    return "";
}

const char* lineKindKey(LineKind kind) {
    switch (kind) {
        case LineKind::unitSlope: return "unitSlope";
        case LineKind::semilog: return "semilog";
        case LineKind::squareRoot: return "squareRoot";
        case LineKind::quarterRoot: return "quarterRoot";
        case LineKind::cartesian: return "cartesian";
        case LineKind::horner: return "horner";
    }
    return "";
}

// Handles either one chosen period or the whole history, and treats failures differently: for a
// chosen period the error goes to the caller, while over the history it is put into problems and
// the next period is tried. It throws when no period could be analysed, so a returned vector is
// never empty.
std::vector<PeriodAnalysis> analysePeriods(const GaugeData& gauge, const std::vector<FlowPeriod>& periods,
                                           const FormationProperties& fp, const LineRanges& ranges, double window,
                                           std::optional<int> period, std::vector<std::string>& problems) {
    std::vector<PeriodAnalysis> out;
    std::string firstProblem;
    for (int p = 1; p <= static_cast<int>(periods.size()); ++p) {
        // A chosen number outside the history matches nothing, and ends in the "no flow period to
        // analyse" error below.
        if (period && p != *period) continue;
        try {
            out.push_back(analysePeriod(periodResponse(gauge, periods, p, window), periods, fp, ranges));
        } catch (const ModelError& e) {
            // Rethrows the same exception, with the place it names intact.
            if (period) throw;
            if (firstProblem.empty()) firstProblem = e.what();
            problems.push_back(std::string("not analysed: ") + e.what());
        }
    }
    // The first failure stands for them all when nothing was analysed; the others are still in
    // problems.
    if (out.empty()) throw ModelError("", firstProblem.empty() ? gauge.file + ": no flow period to analyse" : firstProblem);
    return out;
}

// Horner's t_p is the time the last rate would have needed to produce the whole volume. After 24 h
// at 50 m3/d and 24 h at 25, the volume is 75 m³ and t_p = 24 · 75 / 25 = 72 h. None is returned
// where the superposition has no limit at infinite shut-in.
std::optional<double> hornerProducingTime(const PeriodResponse& r, const std::vector<FlowPeriod>& periods) {
    if (!logarithmAtInfiniteShutIn(periods, r.period)) return std::nullopt;
    double produced = 0.0;  // m³ at standard conditions before the shut-in
    for (int i = 0; i < r.period - 1; ++i) produced += periods[i].rate * periods[i].duration / 24.0;
    const double lastRate = periods[r.period - 2].rate;
    // The ratio is tested, not the volume, so that injection passes: volume and rate are then both
    // negative. A net volume of the opposite sign to the last rate would give a negative time and
    // is turned away.
    if (lastRate == 0.0 || !(produced / lastRate > 0.0)) return std::nullopt;
    return 24.0 * produced / lastRate;
}

// Gives one value per point of the period, in the same order, so indices into r.elapsed also fit
// the axis. The exception is Horner without a producing time, which gives an empty vector; callers
// must not index that one.
std::vector<double> lineAxis(LineKind kind, const PeriodResponse& r, const std::vector<FlowPeriod>& periods) {
    const std::size_t n = r.size();
    std::vector<double> x(n);
    // Evaluated at time on the test's clock, not elapsed time, so that the rates of earlier
    // periods enter the axis too.
    const auto superposed = [&](TimeFunction g) {
        for (std::size_t i = 0; i < n; ++i) x[i] = superposition(periods, r.period, r.start + r.elapsed[i], g);
    };
    switch (kind) {
        case LineKind::unitSlope:
            for (std::size_t i = 0; i < n; ++i) x[i] = std::log10(r.elapsed[i]);
            break;
        case LineKind::semilog: return r.superposition;
        case LineKind::horner: {
            const auto tp = hornerProducingTime(r, periods);
            if (!tp) return {};
            // Negative and rising towards 0: with t_p = 72 h, a shut-in time of 8 h gives ln 0.1 ≈
            // -2.303. Because it rises with time, a pressure change that grows has a positive
            // slope, as on the other axes.
            for (std::size_t i = 0; i < n; ++i) x[i] = std::log(r.elapsed[i] / (*tp + r.elapsed[i]));
            break;
        }
        case LineKind::squareRoot: superposed(TimeFunction::squareRoot); break;
        case LineKind::quarterRoot: superposed(TimeFunction::quarterRoot); break;
        case LineKind::cartesian: superposed(TimeFunction::linear); break;
    }
    return x;
}

// An empty result means the figure was not computed, which is how later steps learn that an input
// or an earlier result was lacking.
std::optional<double> resultValue(const LineResult& line, const std::string& key) {
    for (const ResultValue& v : line.values)
        if (v.key == key) return v.value;
    return std::nullopt;
}

// Takes the response by value and moves it into the result, so after the first lines the code
// reads it through r, never through the parameter. The lambdas and the helpers add to the same
// out.
PeriodAnalysis analysePeriod(PeriodResponse response, const std::vector<FlowPeriod>& periods,
                             const FormationProperties& fp, const LineRanges& ranges) {
    PeriodAnalysis out;
    out.response = std::move(response);
    const PeriodResponse& r = out.response;
    const double dq = std::fabs(r.rateChange);
    const std::size_t n = r.size();
    // Despite its name this does not test whether a range was given for use; it adds a note when
    // the user gave one and it held too few points. A range that was merely not found is reported
    // by each section in its own words.
    const auto given = [&](LineKind kind, const std::optional<std::pair<double, double>>& range,
                           const std::optional<std::pair<std::size_t, std::size_t>>& found) {
        if (range && !found)
            out.notes.push_back(std::string(lineKindName(kind)) + ": " + rangeOption(kind) + " holds fewer than three points of " +
                                periodName(periods, r.period));
    };
    const bool haveMuB = fp.viscosity && fp.volumeFactor && fp.thickness;

    // Wellbore storage: the early unit slope, Δp = a Δt on log axes.
    {
        std::vector<double> lx(n), ly(n);
        for (std::size_t i = 0; i < n; ++i) {
            lx[i] = std::log10(r.elapsed[i]);
            // NaN holds the place of a change that has no logarithm, so that lx and ly keep the
            // indices of the response. The check for positive changes below keeps such points out
            // of the fits.
            ly[i] = r.change[i] > 0 ? std::log10(r.change[i]) : std::nan("");
        }
        const Fitted f = chooseRange(r.elapsed, ranges.unitSlope, unitSlopeRange(r.change, r.derivative, kUnitSlopeBand),
                                     "early unit slope");
        given(LineKind::unitSlope, ranges.unitSlope, f.range);
        // Starts false without a range, so the block below can dereference f.range once this is
        // true.
        bool positive = f.range.has_value();
        if (f.range)
            for (std::size_t i = f.range->first; i <= f.range->second; ++i) positive = positive && r.change[i] > 0;
        if (f.range && !positive)
            out.notes.push_back("unit slope: the range holds points with no pressure change yet");
        if (positive) {
            LineResult l = line(LineKind::unitSlope, r, lx, *f.range, f.source);
            l.fit = fitUnitSlope(lx, ly, f.range->first, f.range->second);
            // Δp = a Δt bends down as the formation takes over, Δp = a Δt − b Δt²,
            // and its derivative twice as fast: 2 Δp − Δp′ = a Δt holds to second
            // order, so the storage comes from it rather than from Δp alone.
            double sum = 0.0;
            // For Δp = 0.2 Δt − 0.01 Δt² at 1 h, Δp is 0.19 and its logarithmic derivative 0.18,
            // and 2 · 0.19 − 0.18 = 0.20 gives back a. Δp alone would have read 0.19.
            for (std::size_t i = f.range->first; i <= f.range->second; ++i)
                sum += std::log((2.0 * r.change[i] - r.derivative[i]) / r.elapsed[i]);
            // Averaging the logarithms gives the geometric mean, which weighs the points by ratio,
            // as the log-log plot does.
            const double a = std::exp(sum / static_cast<double>(l.fit.points()));  // MPa/h
            // A second fit with the slope left free, reported so that the reader can judge how
            // close the data come to 1.
            add(l, "logLogSlope", "log-log slope", fitLine(lx, ly, f.range->first, f.range->second).slope, "");
            // The 24 turns a daily rate into an hourly one: 50 m3/d with B = 1.2 and a = 0.5 MPa/h
            // gives C = 60 / 12 = 5 m3/MPa.
            if (fp.volumeFactor) add(l, "storage", "C", dq * *fp.volumeFactor / (24.0 * a), "m3/MPa");
            else l.notes.push_back("C needs --volume-factor");
            out.lines.push_back(std::move(l));
        } else if (!ranges.unitSlope) {
            out.notes.push_back("unit slope: the early derivative does not lie on Δp (no wellbore-storage line)");
        }
    }

    // Radial flow: Δp against the superposition time X.
    std::optional<double> permeability, skin;
    {
        // The plateau is looked for on a derivative smoothed at least over a
        // half a ln cycle, so that the noise of a light smoothing does
        // not break it up; the band is narrow enough to leave the end of the
        // storage hump out.
        const std::vector<double> smooth =
            r.window >= kPlateauWindow ? r.derivative : bourdetDerivative(r.superposition, r.change, kPlateauWindow);
        // Searched even when the user gave a range, in which case chooseRange ignores the outcome.
        const FlatDerivative flat = findFlatDerivative(r.elapsed, smooth, kPlateauBand);
        const Fitted f = chooseRange(r.elapsed, ranges.semilog, flat.range, "flat derivative");
        given(LineKind::semilog, ranges.semilog, f.range);
        if (f.range) {
            LineResult l = line(LineKind::semilog, r, r.superposition, *f.range, f.source);
            if (!ranges.semilog) l.rangeReason = flat.reason;
            l.fit = fitLine(r.superposition, r.change, f.range->first, f.range->second);
            const double m = l.fit.slope, b = l.fit.intercept;
            add(l, "slope", "m", m, "MPa per ln cycle");
            add(l, "slopePerLogCycle", "m10", m * std::log(10.0), "MPa per log cycle");
            if (!(m > 0)) {
                l.notes.push_back("the line does not rise: no radial-flow results");
            } else {
                if (haveMuB) {
                    const double k = kRateConstant * dq * *fp.viscosity * *fp.volumeFactor / (2.0 * *fp.thickness * m);
                    // Kept outside the block for the fracture lines further down; skin below is
                    // kept for the flow efficiency.
                    permeability = k;
                    add(l, "permeability", "k", k, "mD");
                    add(l, "permeabilityThickness", "kh", k * *fp.thickness, "mD·m");
                    if (fp.porosity && fp.totalCompressibility) {
                        // The radius of investigation at the end of the period, t its duration.
                        const double t = r.end - r.start;
                        add(l, "investigationRadius", "r_inv",
                            std::sqrt(k * t / (kInvestigationConstant * *fp.porosity * *fp.viscosity * *fp.totalCompressibility)),
                            "m");
                    }
                    if (fp.porosity && fp.totalCompressibility && fp.wellRadius) {
                        const double eta = k / (kDiffusivityConstant * *fp.viscosity * *fp.porosity * *fp.totalCompressibility);
                        // The line is Δp = m (X + ln(η / rw²) + constant + 2 S), so its intercept
                        // divided by m, less the two known terms, is twice the skin.
                        const double s = 0.5 * (b / m - std::log(eta / (*fp.wellRadius * *fp.wellRadius)) - kSemilogConstant);
                        add(l, "skin", "S", s, "");
                        add(l, "skinPressureDrop", "ΔP_skin", 2.0 * m * s, "MPa");
                        skin = s;
                    } else {
                        l.notes.push_back("S needs " + missing({{"--porosity", fp.porosity.has_value()},
                                                                {"--compressibility", fp.totalCompressibility.has_value()},
                                                                {"--well-radius", fp.wellRadius.has_value()}}));
                    }
                } else {
                    l.notes.push_back("k and S need " + missing({{"--thickness", fp.thickness.has_value()},
                                                                 {"--viscosity", fp.viscosity.has_value()},
                                                                 {"--volume-factor", fp.volumeFactor.has_value()}}));
                }
                if (const auto xInf = logarithmAtInfiniteShutIn(periods, r.period)) {
                    // The fitted line read at the superposition time of an infinite shut-in, then
                    // turned from a pressure change back into a pressure. Periods without such a
                    // limit get neither p* nor the figures built on it.
                    const double pStar = r.pressureOfChange(m * *xInf + b);
                    add(l, "pStar", "p*", pStar, "MPa");
                    // At this point permeability can hold only this line's own k, since
                    // --permeability is taken in later. Its presence also means that viscosity,
                    // volume factor and thickness were given, so they are read unchecked here.
                    if (fp.area && permeability && fp.porosity && fp.totalCompressibility) {
                        const double eta = *permeability / (kDiffusivityConstant * *fp.viscosity * *fp.porosity *
                                                            *fp.totalCompressibility);
                        double produced = 0.0;  // m³ at standard conditions before the shut-in
                        for (int i = 0; i < r.period - 1; ++i) produced += periods[i].rate * periods[i].duration / 24.0;
                        const double lastRate = periods[r.period - 2].rate;
                        const double tp = 24.0 * produced / lastRate;  // Horner's producing time
                        // Producing time made dimensionless by the drainage area; it decides which
                        // of the two ways to p̄ applies.
                        const double tpDA = eta * tp / *fp.area;
                        double average = 0.0;
                        if (tpDA <= 0.1) {
                            // Here p* stands for the pressure before production, and the drop is
                            // the produced volume at reservoir conditions over compressibility
                            // times pore volume. With 75 m³, B = 1.2, φ = 0.2, h = 10 m, A =
                            // 100000 m² and c_t = 0.001 per MPa that is 90 / 200 = 0.45 MPa.
                            average = pStar - *fp.volumeFactor * produced /
                                                  (*fp.totalCompressibility * *fp.porosity * *fp.thickness * *fp.area);
                            l.notes.push_back("p̄ from p* and the material balance (t_pDA " + significant(tpDA, 3) + ")");
                        } else {
                            // Pseudo-steady state at shut-in: p* − p̄ = m ln(C_A t_pDA)
                            // (Matthews–Brons–Hazebroek), the pressure Dietz reads
                            // on the line at Δt = A / (η C_A).
                            average = pStar - m * std::log(fp.shapeFactor * tpDA);
                            l.notes.push_back("p̄ for pseudo-steady state at the shut-in, p* − m ln(C_A t_pDA) (t_pDA " +
                                              significant(tpDA, 3) + ", C_A " + significant(fp.shapeFactor) + ")");
                        }
                        // p̄ lies between the pressure at the shut-in and p*: outside,
                        // the area is smaller than the test saw (--area 1e-300 gave
                        // −98 MPa), and no p̄ is given.
                        const double lowest = std::min(r.startPressure, pStar), highest = std::max(r.startPressure, pStar);
                        if (std::isfinite(average) && average >= lowest && average <= highest)
                            add(l, "averagePressure", "p̄", average, "MPa");
                        else
                            l.notes.push_back("p̄ not given: with --area " + significant(*fp.area, 3) + " m² it comes out at " +
                                              significant(average, 4) + " MPa, outside the pressure at the shut-in and p* (" +
                                              significant(lowest, 6) + " to " + significant(highest, 6) +
                                              " MPa): the area is smaller than the region the test saw");
                    } else if (fp.area) {
                        l.notes.push_back("p̄ needs k, --porosity and --compressibility besides --area");
                    }
                    // Comes after p* and p̄ have been added, because it reads both from the line;
                    // without p̄ it falls back on p*.
                    wellPerformance(l, r, periods, m, skin);
                }
            }
            out.lines.push_back(std::move(l));
            // Also drawn when the semilog line does not rise, since Horner's axis has its own
            // slope test. Its k stays on its own line and is not used by the sections below.
            if (auto horner = hornerLine(r, periods, fp, *f.range, f.source)) out.lines.push_back(std::move(*horner));
        } else if (!ranges.semilog) {
            out.notes.push_back("semilog: " + flat.reason + " (give --semilog-range)");
        }
    }
    laterSemilogLines(out, periods, fp, ranges);
    // A k found from the data takes precedence over --permeability. The fallback stands after the
    // semilog section so that skin, p* and p̄ rest on the fitted line alone.
    if (!permeability && fp.permeability) permeability = fp.permeability;

    // These lines are drawn just where the user gave a range; there is no automatic search for
    // them. Without a range nothing is noted, and with too few points the note comes from given,
    // so an empty result needs no further word from the callers.
    const auto specialised = [&](LineKind kind, const std::optional<std::pair<double, double>>& range) {
        if (!range) return std::optional<LineResult>();
        const auto idx = pointsIn(r.elapsed, range->first, range->second);
        given(kind, range, idx);
        if (!idx) return std::optional<LineResult>();
        LineResult l = line(kind, r, lineAxis(kind, r, periods), *idx, "given");
        l.fit = fitLine(l.x, r.change, idx->first, idx->second);
        return std::optional<LineResult>(std::move(l));
    };
    const bool haveStorativity = fp.porosity && fp.totalCompressibility;

    // Linear flow: Δp against √t.
    if (auto l = specialised(LineKind::squareRoot, ranges.squareRoot)) {
        const double m = l->fit.slope;
        add(*l, "slope", "m", m, "MPa/√h");
        if (m > 0 && haveMuB && haveStorativity) {
            const double xfk = kRateConstant * dq * *fp.viscosity * *fp.volumeFactor * std::sqrt(std::numbers::pi) /
                               (*fp.thickness * m * std::sqrt(kDiffusivityConstant * *fp.viscosity * *fp.porosity *
                                                              *fp.totalCompressibility));
            add(*l, "halfLengthRootPermeability", "xf·√k", xfk, "m·√mD");
            // The slope yields the product xf·√k alone, so the half-length needs a k from
            // elsewhere: a product of 100 with k = 4 mD gives 50 m.
            if (permeability) add(*l, "halfLength", "xf", xfk / std::sqrt(*permeability), "m");
        } else if (m > 0) {
            l->notes.push_back("xf·√k needs --thickness, --viscosity, --volume-factor, --porosity and --compressibility");
        }
        out.lines.push_back(std::move(*l));
    }
    // Bilinear flow: Δp against ⁴√t.
    if (auto l = specialised(LineKind::quarterRoot, ranges.quarterRoot)) {
        const double m = l->fit.slope;
        add(*l, "slope", "m", m, "MPa/h^¼");
        if (m > 0 && haveMuB && haveStorativity && permeability) {
            const double a = kRateConstant * kBilinearConstant * dq * *fp.viscosity * *fp.volumeFactor / (*fp.thickness * m);
            // The slope varies with the inverse square root of kf·w, hence the squared a; dividing
            // by the root of the diffusivity terms and k leaves the conductivity.
            const double kfw = a * a / std::sqrt(kDiffusivityConstant * *fp.viscosity * *fp.porosity *
                                                 *fp.totalCompressibility * *permeability);
            add(*l, "fractureConductivity", "kf·w", kfw, "mD·m");
        } else if (m > 0) {
            l->notes.push_back("kf·w needs k (a semilog line or --permeability), --thickness, --viscosity, --volume-factor, "
                               "--porosity and --compressibility");
        }
        out.lines.push_back(std::move(*l));
    }
    // Pseudo-steady state: Δp against t.
    if (ranges.cartesian && r.rate == 0.0) {
        // Tested before the fit, so a range given for a shut-in yields this note and no line,
        // whatever points it holds.
        out.notes.push_back("Cartesian: pseudo-steady state is a flowing period's; " + periodName(periods, r.period) +
                            " has no rate");
    } else if (auto l = specialised(LineKind::cartesian, ranges.cartesian)) {
        const double m = l->fit.slope;
        add(*l, "slope", "m", m, "MPa/h");
        if (m > 0 && fp.volumeFactor && fp.totalCompressibility) {
            // Neither k nor viscosity enters: once the pressure falls evenly, its rate depends on
            // the withdrawal, the compressibility and the pore volume. That is why this asks for
            // fewer inputs than the lines above.
            const double vp = kPseudoSteadyFactor * dq * *fp.volumeFactor / (*fp.totalCompressibility * m);
            add(*l, "poreVolume", "Vp", vp, "m3");
            if (fp.porosity && fp.thickness) {
                const double area = vp / (*fp.porosity * *fp.thickness);
                add(*l, "drainageArea", "A", area, "m2");
                // The radius of a circle with the same area: a pore volume of 200000 m³ with φ =
                // 0.2 and h = 10 m covers 100000 m², which gives about 178 m.
                add(*l, "equivalentRadius", "re", std::sqrt(area / std::numbers::pi), "m");
            }
        } else if (m > 0) {
            l->notes.push_back("Vp needs --volume-factor and --compressibility");
        }
        out.lines.push_back(std::move(*l));
    }
    return out;
}

}  // namespace welltest::app
