// Per-step assembly of the one-dimensional line features (fractures, wings,
// conductive segments) laid on mesh edges and superposed on the triangles.
#pragma once

#include <vector>

#include <welltest/records.h>

#include "fem/NeighbourLists.h"
#include "fem/StepSystem.h"

namespace welltest {

// The line features of a run, in the order they are assembled: the caller's
// segments first, then per well its two wings (type 1) or its fractures
// (type 2). The records are only read, so they are referred to, not copied.
std::vector<const SegmentFeature*> collectWorkingSegments(const std::vector<SegmentFeature>& segments,
                                                          const std::vector<WellRecord>& wells,
                                                          int wellCount);

// Adds the conduction, capacity and well terms of every line element to
// matrixRows and bData, after assembleElements has built the step.
void assembleSegments(const EngineModel& model, const NeighbourLists& lists, StepSystem& system,
                      const std::vector<const SegmentFeature*>& workingSegments,
                      const double* pData, double* bData, double dt, double t);

}  // namespace welltest
