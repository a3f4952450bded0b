// A model answered by the analytical catalogue at the numerical engine's
// own time nodes (plannedTimeNodes), as the records a library run leaves:
// each well's history p(t) = p_i − Δp(t), Δp superposed over the producing
// well's flow periods. The program's writers then treat it as any run.
#pragma once

#include "analytical/engine/ModelMapping.h"
#include "model/Model.h"
#include "run/Simulation.h"

namespace welltest::app {

SimulationResult analyticalSimulation(const Model& model, const AnalyticalModel& mapped);

// Δp of one well at the times (h), superposed over the active well's periods.
std::vector<double> analyticalDrawdowns(const AnalyticalModel& mapped, std::size_t well, const std::vector<double>& times);

}  // namespace welltest::app
