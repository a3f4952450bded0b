// A fitted parameter with its 95 % interval, and whether the data
// determine it: a parameter is not determined when its interval is
// unbounded or wide (a factor 2 on a log scale, half its bounds' span on a
// linear one), when its step does not stand out from the mesh's own noise,
// or when it is a distance beyond the radius of investigation
//
//   r_i = 2 √(η t),   η = k / (281.46 φ μ c_t)   (m²/h, k in mD, μ in mPa·s, c_t in 1/MPa)
//
// of the data at the latest time compared. A parameter at a bound is
// flagged, as its interval does not hold there.
#pragma once

#include <optional>
#include <string>

#include <welltest/records.h>

#include "match/ParameterSpace.h"
#include "model/Model.h"
#include "model/UnitSystem.h"

namespace welltest::app {

struct FittedParameter {
    ResolvedParameter parameter;
    double value = 0.0;
    double lower95 = 0.0, upper95 = 0.0;  // ±∞ where the data do not bound it
    double standardError = 0.0;           // of ln(value) on a log scale (a relative error), else of the value
    // The noise's own 95 % interval; lower95/upper95 add the model's
    // discretisation error to it (half-widths added in the scaled unknown).
    double noiseLower95 = 0.0, noiseUpper95 = 0.0;
    // What refining the numerical model moves the parameter by, and the
    // whole discretisation error that shift stands for (its units; none
    // where not estimated, DiscretisationShift.h).
    std::optional<double> discretisationShift;
    std::optional<double> discretisationError;
    // Parameters that move the geometry: the RMS change of the pressures
    // (MPa) that a new mesh alone makes, and that of the Jacobian's step.
    double meshNoise = 0.0;
    double stepSignal = 0.0;
    bool determined = true;               // false: the interval is too wide to mean much
    bool atBound = false;
    std::string warning;                  // why it is not determined, or other doubts
};

// The radius of investigation (m) after `hours`, with the fitted reservoir
// (the model's viscosity and compressibility where it has none).
double investigationRadius(const Model& model, const ReservoirParams& reservoir, double hours);

// Sets `determined`, `atBound`, `warning` (and an unbounded upper end for
// a distance beyond `investigation`, m, after `latest`, h); `seen` is false
// where the parameter's step did not stand out from the mesh's noise.
// The warning quotes values in `units` (the parameter's own `unit`, the
// pressures and distances in psi and ft in a field file); `f` stays metric.
void judge(FittedParameter& f, bool seen, double investigation, double latest, NumberUnit unit = {},
           UnitSystem units = UnitSystem::metric);

}  // namespace welltest::app
