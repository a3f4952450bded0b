#include "fem/FEM2DCompute.h"

namespace welltest {

// Placeholder until the engine lands: computes nothing.
void FemDriver::runTimeSteps(const std::vector<std::array<int, 3>>&, const std::vector<DataPoint>&,
                             int, int, const std::vector<WellRecord>&, int,
                             const std::vector<double>&, int, PressureHistory&,
                             const std::vector<std::vector<double>>&, const std::vector<double>&,
                             const std::vector<double>&, const std::vector<double>&,
                             const std::vector<int>&, const std::vector<SegmentFeature>&,
                             const OuterBoundary&, int*, double, double) {}

}  // namespace welltest
