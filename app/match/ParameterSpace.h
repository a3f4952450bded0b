// The free parameters of a match as the unknowns the fit works in. A
// parameter on a log scale is fitted as u = ln x, one on a linear scale as
// u = x / s with s a typical size of it: a step of 0.01 in u is then about
// 1 % of any parameter, so trust regions, finite-difference steps and
// tolerances mean the same for a permeability of 200 mD and a storage of
// 0.005 m³/MPa. Positive quantities (k, C, half-lengths, distances,
// multipliers) are log-scaled by default, which also keeps them positive.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "match/MatchSettings.h"
#include "model/Model.h"

namespace welltest::app {

struct ResolvedParameter {
    std::string path;
    std::string label;  // "k", "S", "C", "L (F1)" …
    std::string unit;   // "mD", "", "m³/MPa", "m" …
    ParameterScale scale = ParameterScale::log;
    double lower = 0.0, upper = 0.0;  // bounds in the parameter's units
    double start = 0.0;
    double typical = 1.0;  // s of a linear scale
    double step = 1e-3;    // finite-difference step in u
    bool remeshes = false; // changing it changes the geometry, so every run of it is meshed anew
    std::optional<int> barrier;  // a barrier's distance
    bool distance = false;       // a length the pressure front must reach (a distance, a boundary radius)
};

// Relative step in u for parameters that leave the mesh alone, and for those
// that move the geometry: a new mesh shifts the pressures a little by
// itself, and the step must make a change well above that.
inline constexpr double kFiniteDifferenceStep = 1e-3;
inline constexpr double kRemeshingStep = 0.02;

class ParameterSpace {
public:
    // Checks every free parameter against the model document before any
    // run: its path leads to a number (or is a barrier's distance), its
    // bounds hold the start and suit its scale, no path is given twice.
    // `well` is where barrier distances are measured from. Throws ModelError.
    ParameterSpace(const nlohmann::json& model, const std::vector<FreeParameter>& parameters, Point well);

    std::size_t size() const { return parameters_.size(); }
    const std::vector<ResolvedParameter>& parameters() const { return parameters_; }

    double toScaled(std::size_t i, double x) const;
    double fromScaled(std::size_t i, double u) const;
    std::vector<double> toScaled(const std::vector<double>& x) const;
    std::vector<double> fromScaled(const std::vector<double>& u) const;
    std::vector<double> startValues() const;

    // The model document with these parameter values (in their units).
    nlohmann::json modelAt(const std::vector<double>& values) const;

    // The value of parameter i in a model document.
    double valueIn(const nlohmann::json& model, std::size_t i) const;

    // Marks the parameters whose change changes the geometry (so the mesh),
    // given a function that tells whether two documents mesh alike, and sets
    // their steps. Called once the start model is known to be valid.
    template <class SameMesh>
    void findRemeshing(SameMesh sameMesh) {
        const nlohmann::json base = modelAt(startValues());
        for (std::size_t i = 0; i < parameters_.size(); ++i) {
            std::vector<double> x = startValues();
            x[i] = fromScaled(i, toScaled(i, x[i]) + (toScaled(i, x[i]) < toScaled(i, parameters_[i].upper) ? 1 : -1) *
                                                         kFiniteDifferenceStep);
            parameters_[i].remeshes = !sameMesh(base, modelAt(x));
            if (parameters_[i].remeshes && !explicitStep_[i]) parameters_[i].step = kRemeshingStep;
        }
    }

private:
    nlohmann::json model_;
    Point well_;
    std::vector<ResolvedParameter> parameters_;
    std::vector<bool> explicitStep_;
};

// "k" for /reservoir/permeability, "S" for a skin … with the unit.
void labelParameter(ResolvedParameter& p, const nlohmann::json& model);

}  // namespace welltest::app
