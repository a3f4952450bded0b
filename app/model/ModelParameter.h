// Numeric fields of a model file named by their JSON pointer
// ("/reservoir/permeability", "/wells/0/skin"): what studies vary and
// matches fit. The document is the model file as written; a changed
// document is read again with parseModel, so every check of the model file
// applies to every changed model.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace welltest::app {

// The number at the pointer. Throws ModelError naming the pointer when it
// is not a valid JSON pointer, leads nowhere, or leads to something other
// than a number.
double modelNumber(const nlohmann::json& document, const std::string& pointer);

// Replaces the number at the pointer (which must lead to a number already,
// as above). Integers stay integers where the value is whole.
void setModelNumber(nlohmann::json& document, const std::string& pointer, double value);

}  // namespace welltest::app
