// The results of a match as written: match.json, and the lines the
// program prints.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "match/HistoryMatch.h"

namespace welltest::app {

// match.json: the parameters with their 95 % intervals (null for an
// unbounded end), the correlation matrix, the misfit, the counts and the
// stop reason. `files` are added as written.
// The values are in the model file's units (`units`: the misfit in psi
// beside MPa for a file in field units).
nlohmann::ordered_json matchToJson(const MatchResult& result, const MatchSettings& settings,
                                   const std::string& modelFile, const std::string& dataFile,
                                   UnitSystem units = UnitSystem::metric);

// "k = 20.01 mD   95 % [19.9, 20.1]", one line per parameter.
std::string parameterTable(const MatchResult& result);

// The fitted values as the overlay plots show them in a box of their own:
// one line a parameter ("k = 30.05 mD, 95 % [29.62, 30.49]", as the table
// writes the numbers), then the RMS misfit and how the fit stopped.
std::vector<std::string> fittedValueLines(const MatchResult& result, UnitSystem units = UnitSystem::metric);

// "iteration 3: RMS 0.000512 MPa | k 19.98 mD, S 4.01, C 0.05 m³/MPa | 14 runs, 22 s"
// `units`: the model file's, in which the RMS is shown (the values are in them already).
std::string progressLine(const MatchProgress& progress, const std::vector<ResolvedParameter>& parameters,
                         UnitSystem units = UnitSystem::metric);

// The parameters' starts.
std::vector<double> startValues(const std::vector<ResolvedParameter>& parameters);

// "k 19.98 mD, S 4.01" for values of the parameters.
std::string valuesText(const std::vector<double>& values, const std::vector<ResolvedParameter>& parameters);

}  // namespace welltest::app
