// Reference lines of a well's log-log plot: the derivative level of
// infinite-acting radial flow,
//
//     m′ = a |Δq| μ B / (2 k h)   (MPa; m³/d, mPa·s, mD, m),
//
// a the rate constant of the model's run (1.8664785 exact, 1.866 stored),
// with Δq the rate change that starts the flow period (the library's
// superposition derivative is normalised by it). A plateau on this line is
// radial flow at permeability k; one at twice its height is a sealing fault;
// one below it is flow helped by something more conductive.
#pragma once

#include <vector>

#include <welltest/records.h>

#include "model/Model.h"
#include "plot/LogLogPlot.h"

namespace welltest::app {

// For the flow periods `periods` (from 1) of `schedule`, one line per
// distinct level: the reservoir's permeability, and, when well `well` lies
// in a zone of another permeability, that zone's. `reservoir` is the
// library's after the run (a gas run holds its gas viscosity and volume
// factor at the initial pressure there); `schedule` is the library's too
// (m³/d). The lines' levels and labels are in the model's units.
std::vector<ReferenceLine> radialFlowLines(const Model& model, const ReservoirParams& reservoir, std::size_t well,
                                           const std::vector<FlowPeriod>& schedule, const std::vector<int>& periods);

}  // namespace welltest::app
