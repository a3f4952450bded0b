// Reading model files (JSON) into a Model, with one message per invalid
// model that names the field by its path in the file.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "model/Model.h"

namespace welltest::app {

// An invalid model: `path` is the field's path in the file (for example
// "wells[1].flowPeriods[0].rate"), empty for the file as a whole.
class ModelError : public std::runtime_error {
public:
    ModelError(std::string path, const std::string& problem)
        : std::runtime_error(path.empty() ? problem : path + ": " + problem), path_(std::move(path)) {}
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The largest number of flow periods the library accepts per well.
inline constexpr int kMaxFlowPeriodsPerWell = kMaxFlowPeriods;
// Gas properties are inverted by bisection between 0 and 80 MPa; keep the
// initial state clear of the top.
inline constexpr double kMaxGasInitialPressure = 79.0;
// A composition must sum to 100 % within this many percent.
inline constexpr double kCompositionSumTolerance = 0.01;

// Parses and validates a model given as JSON text. Files it names (a rate
// file) are found relative to the current folder. Throws ModelError.
Model parseModel(const std::string& jsonText);
// The same, with the files it names found relative to `folder`.
Model parseModelRelativeTo(const std::string& jsonText, const std::filesystem::path& folder);

// Reads, parses and validates a model file. Throws ModelError.
Model readModelFile(const std::string& path);

// Parses a JSON value (an object of component names and mole percents) into
// a composition; `path` names the value in messages. Throws ModelError.
GasComposition parseComposition(const nlohmann::json& value, const std::string& path);

// The model as understood, every default filled in, in the file's own layout.
nlohmann::ordered_json modelToJson(const Model& model);

}  // namespace welltest::app
