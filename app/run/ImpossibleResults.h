// Results that cannot be right whatever the model: a pressure that is not a
// number, a pressure below zero absolute (for a gas, at or below the
// atmospheric end of its pseudo-pressure table), or, where no well
// injects, a pressure above the initial one. They come from inputs beyond
// what the discretisation resolves (a rate the reservoir cannot deliver,
// say); the program reports them and writes nothing unless asked to keep
// them.
#pragma once

#include <string>
#include <vector>

#include "model/Model.h"
#include "run/Simulation.h"

namespace welltest::app {

// One line per well (or for the pressure field) that shows an impossible
// result, naming the time and the value; empty when every result is
// possible.
std::vector<std::string> impossibleResults(const Model& model, const SimulationResult& result);

}  // namespace welltest::app
