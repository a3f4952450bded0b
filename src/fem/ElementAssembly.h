// Per-step assembly of the triangles, the well edges and the constant-pressure
// nodes: (S + C + W) pⁿ⁺¹ = (C + W) pⁿ − q, built from scratch every step.
#pragma once

#include <optional>
#include <vector>

#include <welltest/records.h>

#include "fem/NeighbourLists.h"
#include "fem/StepSystem.h"

namespace welltest {

// 1-based position in wells (first wellCount records) of the first well whose
// production nodes include node; 0 when none does.
int findWellOfNode(const std::vector<WellRecord>& wells, int wellCount, int node);

// The same for every node 1 … nodeCount at once (slot 0 unused).
std::vector<int> mapWellsOfNodes(const std::vector<WellRecord>& wells, int wellCount, int nodeCount);

// The flow period that time t (h) lies in: the smallest k with
// t ≤ durations[0] + … + durations[k] + 0.000001; none after the last period.
std::optional<int> findActivePeriod(const WellRecord& well, double t);

// The constant-pressure nodes of the boundary, in its order (repeats kept),
// those outside 1 … nodeCount left out.
std::vector<int> constantPressureNodes(const OuterBoundary& boundary, int nodeCount);

// Overwrites matrixRows, capacityRows and bData (NP values) with the system of
// the step of length dt ending at t, from the previous pressures pData.
void assembleElements(const EngineModel& model, const NeighbourLists& lists, StepSystem& system,
                      const double* pData, double* bData, double dt, double t);

}  // namespace welltest
