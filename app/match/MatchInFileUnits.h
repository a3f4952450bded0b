// A match of a model file in field units. The fit works in the program's
// metric units, as every run does: the document, the free parameters'
// starts, bounds and typical sizes are converted once before it, and the
// results (values, intervals, bounds, discretisation shifts, the fitted
// model file) once after it, so that everything the user reads is in the
// units the user wrote and the fit itself is the metric twin's.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "match/ParameterSpace.h"
#include "model/UnitSystem.h"

namespace welltest::app {

struct MatchProblem;
struct MatchResult;

// The file's units and the unit of each of its numbers by JSON pointer.
struct FileUnits {
    UnitSystem system = UnitSystem::metric;
    std::map<std::string, NumberUnit> numbers;
};

// The units of the problem's model document (rate files found from the
// current folder, as the match reads it). Throws ModelError.
FileUnits fileUnitsOf(const nlohmann::json& model);

// The unit of a free parameter's path: a barrier's distance is a length.
NumberUnit parameterUnit(const std::string& path, const FileUnits& units);

// The problem with its document and free parameters in metric units (a
// rate file's periods written out in them).
MatchProblem metricProblem(const MatchProblem& problem, const FileUnits& units);

// A resolved parameter (bounds, start, typical size, unit name) in the file's units.
ResolvedParameter inFileUnits(const ResolvedParameter& metric, const FileUnits& units);

// The result of the metric fit of `problem` in the file's units: the
// fitted model is the file as written with the fitted values in place.
void resultInFileUnits(MatchResult& result, const MatchProblem& problem, const FileUnits& units);

}  // namespace welltest::app
