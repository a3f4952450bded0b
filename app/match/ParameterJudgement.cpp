/*
 * Decides how far a fitted value can be relied on and puts the reasons into one warning text. The
 * radius of investigation is computed on its own and handed to the judgement as a plain length; it
 * is infinite where viscosity or compressibility is lacking, and the distance test then never
 * applies. The judgement reads the value, interval, standard error and RMS figures already stored
 * in the parameter, so these must be filled first. Each test adds a phrase to a list, and some of
 * them also mark the parameter as not determined.
 */
#include "match/ParameterJudgement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <welltest/unit_constants.h>

#include "output/NumberText.h"

namespace welltest::app {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// A 95 % interval wider than this factor (log scale) or than this share of
// the bounds (linear scale) does not determine the parameter.
constexpr double kWideFactor = 2.0;
// Taken as a half-width: the test doubles it, so with bounds 0 to 20 an interval up to 10 wide
// still passes.
constexpr double kWideShareOfBounds = 0.25;


}  // namespace

double investigationRadius(const Model& model, const ReservoirParams& reservoir, double hours) {
    const double mu = reservoir.viscosity > 0.0 ? reservoir.viscosity : model.reservoir.viscosity;
    const double ct = reservoir.totalCompressibility > 0.0 ? reservoir.totalCompressibility
                                                           : model.reservoir.totalCompressibility;
    // Written as a negation so that a NaN also ends here.
    if (!(mu > 0.0 && ct > 0.0)) return kInfinity;
    // b, the diffusivity constant of the model's run (281.46 stored).
    const double b = unitConstantValues(model.schedule.unitConstants).diffusivity;
    // With b = 281.46, k = 100 mD, φ = 0.2, μ = 1 and c_t = 0.001, η is about 1776 m²/h, and 10 h
    // reach about 267 m.
    const double eta = reservoir.permeability / (b * reservoir.porosity * mu * ct);
    return 2.0 * std::sqrt(eta * hours);
}

void judge(FittedParameter& f, bool seen, double investigation, double latest, NumberUnit unit, UnitSystem units) {
    const ResolvedParameter& p = f.parameter;
    std::vector<std::string> doubts;
    const auto shown = [&](double v) { return significant(std::isfinite(v) ? fromMetric(v, unit, units) : v); };
    const auto pressure = [&](double v) {
        return significant(fromMetric(v, Quantity::pressure, units)) + " " + unitName(Quantity::pressure, units);
    };
    const auto length = [&](double v) {
        return significant(fromMetric(v, Quantity::length, units)) + " " + unitName(Quantity::length, units);
    };
    const double span = p.upper - p.lower;
    // The first of these three tests that applies hides the others: a step lost in the mesh's
    // noise leaves an interval that says little.
    if (!seen) {
        f.determined = false;
        doubts.push_back("its step changes the pressures by " + pressure(f.stepSignal) +
                         " (RMS), no more than a new mesh alone does (" + pressure(f.meshNoise) + ")");
    } else if (!std::isfinite(f.standardError)) {
        f.determined = false;
        doubts.push_back("the data do not depend on it");
    } else if (p.scale == ParameterScale::log ? f.upper95 / f.lower95 > kWideFactor
                                              : f.upper95 - f.lower95 > 2.0 * kWideShareOfBounds * span) {
        // On a log scale the ratio of the ends decides: 50 to 120 gives 2.4 and is wide, 80 to 150
        // gives 1.9 and passes.
        f.determined = false;
        doubts.push_back("its 95 % interval [" + shown(f.lower95) + ", " + shown(f.upper95) + "] is wide");
    }
    // A doubt only: the parameter stays determined. An infinite standard error is left out, having
    // been dealt with above.
    if (std::isfinite(f.standardError) && (f.lower95 < p.lower || f.upper95 > p.upper))
        doubts.push_back("its 95 % interval reaches past its bounds [" + shown(p.lower) + ", " + shown(p.upper) + "]");
    // A log-scale parameter is at a bound within a relative 1e-6 of it (an
    // absolute tolerance would hold λ = 5e-8 at a lower bound of 1e-10).
    const bool log = p.scale == ParameterScale::log;
    // For the linear scale: absolute up to a magnitude of 1, relative above it, so a value of 200
    // is at a bound within 0.0002.
    const double tolerance = 1e-6 * std::max(1.0, std::fabs(f.value));
    const bool atLower = log ? f.value < p.lower * (1.0 + 1e-6) : f.value - p.lower < tolerance;
    const bool atUpper = log ? f.value > p.upper * (1.0 - 1e-6) : p.upper - f.value < tolerance;
    if (atLower || atUpper) {
        f.atBound = true;
        doubts.push_back(std::string("it ended at its ") + (atLower ? "lower" : "upper") +
                         " bound, so the interval does not hold");
    }
    if (p.distance && f.value > investigation) {
        // Nothing farther could show in the data either.
        f.determined = false;
        // The lower end is kept, since the data do rule out nearer distances. Phrases added
        // earlier still quote the former upper end.
        f.upper95 = kInfinity;
        doubts.push_back("at " + length(f.value) + " it lies beyond the radius of investigation of the data (about " +
                         length(investigation) + " after " + significant(latest) + " h), which cannot see it");
    }
    // Flags are only ever changed towards doubt and the warning is left alone here, so a parameter
    // judged twice keeps its first verdict.
    if (doubts.empty()) return;
    f.warning = p.label + ": ";
    for (std::size_t i = 0; i < doubts.size(); ++i) f.warning += (i ? "; " : "") + doubts[i];
    if (!f.determined) f.warning += "; the data do not determine it";
}

}  // namespace welltest::app
