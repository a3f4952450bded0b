// The FEM engine: steps the backward-Euler Galerkin discretisation of the
// pressure-diffusion equation through a time schedule.
#pragma once

#include <array>
#include <vector>

#include <welltest/records.h>

#include "model/MeshTables.h"

namespace welltest {

class FemDriver {
public:
    // Computes rows 1 … n − 1 of pressureHistory (columns 1 … NP) from row 0.
    // Writes j to *progressStep before step j. The caller's records are only
    // read. Runs of the engine never overlap, in this process or in another:
    // a run waits for the one under way to release its shared blocks.
    void runTimeSteps(const std::vector<std::array<int, 3>>& elementTable,
                      const std::vector<DataPoint>& nodeTable,
                      int elementCount, int nodeCount,
                      const std::vector<WellRecord>& wells, int wellCount,
                      const std::vector<double>& timeTable, int timeNodeCount,
                      PressureHistory& pressureHistory,
                      const std::vector<std::vector<double>>& wellRateTerms,
                      const std::vector<double>& wellStorageTerms,
                      const std::vector<double>& permeabilityMultipliers,
                      const std::vector<double>& storageMultipliers,
                      const std::vector<int>& elementSubdomains,
                      const std::vector<SegmentFeature>& segments,
                      const OuterBoundary& boundary,
                      int* progressStep,
                      double diffusivity, double anisotropyRatio);
};

}  // namespace welltest
