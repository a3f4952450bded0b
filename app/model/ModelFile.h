// Reading model files (JSON) into a Model, with one message per invalid
// model that names the field by its path in the file.
#pragma once

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "model/Model.h"
#include "model/ModelLimits.h"
#include "output/DisplayText.h"

namespace welltest::app {

// An invalid model: `path` is the field's path in the file (for example
// "wells[1].flowPeriods[0].rate"), empty for the file as a whole. The
// message is escaped and cut (displayText): a path or a problem may carry
// the user's own keys and values.
class ModelError : public std::runtime_error {
public:
    ModelError(std::string path, const std::string& problem)
        : std::runtime_error(path.empty() ? displayText(problem, kShownMessageBytes)
                                          : displayText(path, kShownPathBytes) + ": " +
                                                displayText(problem, kShownMessageBytes)),
          path_(std::move(path)) {}
    static constexpr std::size_t kShownPathBytes = 200;
    static constexpr std::size_t kShownMessageBytes = 2000;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The largest number of flow periods the library accepts per well.
inline constexpr int kMaxFlowPeriodsPerWell = kMaxFlowPeriods;
// A composition must sum to 100 % within this many percent.
inline constexpr double kCompositionSumTolerance = 0.01;

// Parses and validates a model given as JSON text. Files it names (a rate
// file) are found relative to the current folder. Throws ModelError.
Model parseModel(const std::string& jsonText);
// The same, with the files it names found relative to `folder`.
Model parseModelRelativeTo(const std::string& jsonText, const std::filesystem::path& folder);

// The units of the numbers of a valid model document that have one, by JSON
// pointer ("/reservoir/permeability" → permeability, "/wells/0/location/1"
// → length), as the parser converts them: what a match of a file in field
// units converts, in both directions. Throws ModelError as parseModel.
std::map<std::string, NumberUnit> modelNumberUnits(const std::string& jsonText);

// Reads, parses and validates a model file. Throws ModelError.
Model readModelFile(const std::string& path);

// Parses a JSON value (an object of component names and mole percents) into
// a composition; `path` names the value in messages. Throws ModelError.
GasComposition parseComposition(const nlohmann::json& value, const std::string& path);

// The model as understood, every default filled in, in the file's own layout.
nlohmann::ordered_json modelToJson(const Model& model);

}  // namespace welltest::app
