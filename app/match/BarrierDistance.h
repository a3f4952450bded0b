// A barrier's distance to a well, as a parameter of its own: the distance
// from the well to the barrier's line, changed by moving both points of the
// barrier along the normal through the well, so that the fault keeps its
// strike and length and only its distance changes.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "model/Model.h"

namespace welltest::app {

// The barrier index of a path "/barriers/N/distance", none for any other path.
std::optional<int> barrierDistanceIndex(const std::string& path);

// The distance from `well` to the line through the barrier's start and end
// in the model document. Throws ModelError (naming the path) when the model
// has no such barrier or the well lies on its line.
double barrierDistance(const nlohmann::json& model, int barrier, Point well);

// Moves the barrier's points along the normal to the well so that its line
// lies `distance` (> 0) from the well, on the side it was.
void setBarrierDistance(nlohmann::json& model, int barrier, Point well, double distance);

}  // namespace welltest::app
