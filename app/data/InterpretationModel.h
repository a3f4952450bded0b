// One interpretation as one thing: the model file `welltest data
// --write-model` writes, carrying the data (the gauge file, its pressure
// column and how it was read), the rates (the rate file with its options,
// or the flow periods), the formation and fluid properties, the straight
// lines' k, S and C as the start, and a match block that frees them, so
// that `welltest match FILE` and `welltest overlay FILE` need no option.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/ImportOptions.h"
#include "data/Interpretation.h"
#include "data/MeasuredTest.h"
#include "model/UnitSystem.h"

namespace welltest::app {

struct InterpretationInputs {
    std::string gaugeFile;
    DataImportOptions import;              // as the command was given them
    FormationProperties properties;        // metric
    const MeasuredTest* test = nullptr;
    const std::vector<PeriodAnalysis>* analyses = nullptr;
    // The units the file is written in: a field file carries the
    // properties, rates, start and bounds in ft, cp, 1/psi, psi, bbl/d and
    // bbl/psi, the same numbers as the metric file's converted, so that the
    // two matches fit the same.
    UnitSystem units = UnitSystem::metric;
};

// The model file for `file` (paths in it relative to its folder), and the
// notes on what was assumed (a storage not found, the boundary's radius).
// Throws ModelError naming the option that is missing (a property, a
// semilog line).
struct InterpretationModel {
    nlohmann::ordered_json model;
    std::vector<std::string> notes;
};
InterpretationModel interpretationModel(const InterpretationInputs& inputs, const std::filesystem::path& file);

}  // namespace welltest::app
