/*
 * Reads and replaces single numbers in a model's JSON document, both through one lookup that turns
 * a bad pointer, a missing field or a non-number into a ModelError.
 */
#include "model/ModelParameter.h"

#include <cmath>

#include "model/ModelFile.h"

namespace welltest::app {

namespace {

const nlohmann::json& numberAt(const nlohmann::json& document, const std::string& pointer) {
    nlohmann::json::json_pointer at;
    try {
        at = nlohmann::json::json_pointer(pointer);
    } catch (const nlohmann::json::exception&) {
        throw ModelError(pointer, "is not a JSON pointer to a field of the model file (write it like "
                                  "/reservoir/permeability or /wells/0/skin)");
    }
    // Asked first because at() would throw the library's own exception instead of a ModelError.
    if (!document.contains(at)) throw ModelError(pointer, "the model file has no such field");
    const nlohmann::json& value = document.at(at);
    if (!value.is_number())
        throw ModelError(pointer, std::string("is not a number in the model file (it is ") + value.type_name() + ")");
    return value;
}

}  // namespace

double modelNumber(const nlohmann::json& document, const std::string& pointer) {
    return numberAt(document, pointer).get<double>();
}

void setModelNumber(nlohmann::json& document, const std::string& pointer, double value) {
    // This lookup must precede operator[], which would add a missing field rather than refuse it.
    const nlohmann::json& current = numberAt(document, pointer);
    nlohmann::json& target = document[nlohmann::json::json_pointer(pointer)];
    // Below 9e15 a double holds whole numbers exactly and the cast fits. An integer 3 set to 4.5
    // becomes a float, and stays one when later set to 4.
    if (current.is_number_integer() && std::nearbyint(value) == value && std::fabs(value) < 9e15)
        target = static_cast<long long>(value);
    else
        target = value;
}

}  // namespace welltest::app
