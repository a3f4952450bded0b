// The standard cases of the validation page (docs/validation.md) and of
// the default-accuracy tests: whole runs of the program (model file,
// geometry, Netgen mesh, library run, reported log-log records) against the
// analytical solutions of support/AnalyticalSolutions, with the worst
// relative errors of Δp and of dΔp/d ln t in each decade from 0.01 h.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <welltest/options.h>
#include <welltest/records.h>

namespace welltest::validation {

inline constexpr double kRate = 50.0;      // m³/d
inline constexpr double kDuration = 100.0;  // h

struct Case {
    std::string name;
    std::string family;  // cases checked together (tests/app/DefaultAccuracyTest)
    nlohmann::json model;
    int observed = 0;  // the well whose response is compared
    // Δp and dΔp/d ln t of the reference at t (h), with the reservoir.
    std::function<double(const welltest::ReservoirParams&, double)> change, derivative;
    double minimumChange = 0.0;  // compare only where |Δp| exceeds this (MPa)
    double from = 0.0;           // compare only from this time (h)
    bool changeKnown = true;     // false: only the derivative has a reference
};

// The cases, references remembered by time (the solved fracture costs
// ~15 ms a value).
std::vector<Case> cases();

// The model file of a case as run: its first reported time 0.01 h, the
// patch (RFC 7396) merged in.
nlohmann::json caseModel(const Case& c, const nlohmann::json& patch = nullptr);

struct Errors {
    double change = 0.0, derivative = 0.0;
    int compared = 0;  // records compared in the window
};

// Decades from 0.01 h in which the errors are taken.
inline const std::vector<double> kWindows = {0.01, 0.1, 1.0, 10.0, 100.0};

struct Outcome {
    std::vector<Errors> windows;  // per decade from 0.01 h
    int nodes = 0;
    int steps = 0;                     // time steps the engine took
    std::vector<double> times;         // of the run's time slices
    std::vector<double> plannedTimes;  // the schedule's time nodes for the model
    double seconds = 0.0;
    std::string failure;
};

struct RunOptions {
    nlohmann::json patch;  // merged into the model (RFC 7396)
    bool records = false;  // print every record's errors on stdout
    bool report = false;   // the engine's run report on stderr
};

// Runs a case on the default time scheme (none) or the one given.
Outcome runCase(const Case& c, std::optional<welltest::TimeScheme> scheme, const RunOptions& options = {});

}  // namespace welltest::validation
