// What a history match fits and against what: the free parameters (numeric
// fields of the model file by JSON pointer, or a barrier's distance to the
// well), the terms of the misfit (the pressure history, the log-log Δp and
// derivative of chosen flow periods) with their weights and time ranges,
// and the limits of the fit. A plain record, filled from the `match` block
// of a model file, from the command line, or by a caller of its own.
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace welltest::app {

enum class ParameterScale { linear, log };

struct FreeParameter {
    // A JSON pointer to a number of the model file ("/reservoir/permeability",
    // "/wells/0/skin"), or "/barriers/N/distance": the distance from the
    // matched well to the line of barrier N, set by moving both its points
    // along the normal.
    std::string path;
    std::string label;  // for lines and plots; empty: chosen from the path
    std::optional<double> lower, upper;  // bounds; none: a factor 100 around the start (log scale only)
    std::optional<ParameterScale> scale; // none: log for a positive start (a skin excepted), else linear
    // None: the model's value, or for k, S and C the data's straight lines
    // (MatchSettings::startFromData); `keepModelStart` ("start": "model")
    // holds the model's value.
    std::optional<double> start;
    bool keepModelStart = false;
    std::optional<double> step;          // finite-difference step in scaled units; none: chosen
    // The size of a unit of the scaled unknown on a linear scale; none:
    // the larger of |start| and a tenth of the bounds' span. (Set by the
    // match for a pressure, whose size is not its scale of change.)
    std::optional<double> typical;
};

// The pressure of the data against the model's, in MPa, over a range of
// test time.
struct HistoryTerm {
    bool use = true;
    double weight = 1.0;
    double from = 0.0;  // h from the start of the test
    double to = std::numeric_limits<double>::infinity();
};

// The log-log Δp and derivative of flow periods, as relative differences
// (scaled by the period's largest Δp, so that they are in MPa too), over a
// range of elapsed time.
struct LogLogTerm {
    std::vector<int> periods;  // from 1; empty: no log-log term
    double weight = 1.0;            // Δp
    double derivativeWeight = 1.0;  // derivative
    double from = 0.0;  // h of elapsed time in the period
    double to = std::numeric_limits<double>::infinity();
    double window = 0.1;  // L of the data's Bourdet derivative (ln-superposition-time units)
};

// Whether the fit first samples the bounds (GlobalStart.h): when some
// parameter has no start from the data (automatic), always, or never.
enum class GlobalStage { automatic, on, off };

struct MatchSettings {
    std::string well;  // the well the data measure; empty: the first
    std::vector<FreeParameter> parameters;
    HistoryTerm history;
    LogLogTerm logLog;
    // k, and the matched well's skin and storage, when free without a
    // start of their own, start from the straight lines of the data (the
    // semilog line's k and S, the unit slope's C) where they are found.
    bool startFromData = true;
    // The initial pressure, when not named among the parameters, is a free
    // parameter started from the data's static record before the first
    // rate, where they hold one: a match compares pressures themselves,
    // and a held value off the record can only be met by distorting the
    // others. false: the model's value is held.
    bool freeInitialPressure = true;
    int maxRuns = 200;        // forward runs, Jacobians included
    int maxIterations = 50;
    int parallelRuns = 0;     // runs side by side; 0: one per core
    // Relative change of the cost below which the fit has converged; none:
    // a change of χ² by less than 0.1 (0.1 / (residuals − parameters)),
    // below anything the data can tell apart.
    std::optional<double> tolerance;
    // The elapsed times (h) of the semilog line and of the unit slope that
    // k, S and C start from, as an engineer reads them (`welltest data`'s
    // --semilog-range, --unit-slope-range); none: found in the data.
    std::optional<std::pair<double, double>> semilogRange, unitSlopeRange;
    // Later semilog lines of the same period (given as a list, or
    // --semilog-range again): kept with the settings; no start comes from them.
    std::vector<std::pair<double, double>> laterSemilogRanges;
    GlobalStage globalStage = GlobalStage::automatic;
    // The numerical model run again refined at the fit, the parameters'
    // shift by it added to their intervals (DiscretisationShift.h); one run
    // more. false: the noise's intervals alone, for speed.
    bool discretisationShift = true;
};

// The data file named in a match block, and its pressure column.
struct MatchDataSource {
    std::string file;    // relative to the model file's folder
    std::string column;  // pressure column, by name or number; empty: found
    // "import": how the gauge is read, the command's options by their
    // names in camelCase ("decimalComma", "timeZero", "cuts" …), as
    // `welltest data --write-model` writes them; the command's own
    // options win over them.
    nlohmann::json import = nlohmann::json::object();
};

// Reads a `match` block; `path` names it in messages ("match"). Throws
// ModelError naming the field.
MatchSettings readMatchSettings(const nlohmann::json& block, const std::string& path,
                                MatchDataSource* data = nullptr);

// "/reservoir/permeability:1:1000:log", "/wells/0/skin:-2:20" (bounds and
// scale optional) as given on the command line. Throws ModelError.
FreeParameter parseParameterOption(const std::string& text);

const char* scaleName(ParameterScale scale);

// "auto", "on", "off"; parseGlobalStage throws ModelError naming `where`.
const char* globalStageName(GlobalStage stage);
GlobalStage parseGlobalStage(const std::string& text, const std::string& where);

}  // namespace welltest::app
