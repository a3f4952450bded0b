/*
 * Sizes and zeroes the coefficient rows, maps nodes to wells and marks every well as having no
 * active period yet.
 */
#include "fem/StepSystem.h"

#include "fem/ElementAssembly.h"

namespace welltest {

void StepSystem::prepare(const EngineModel& model, int entryCount) {
    matrixRows.assign(entryCount, 0.0);
    capacityRows.assign(entryCount, 0.0);
    segmentCapacityRows.assign(entryCount, 0.0);
    wellOfNode = mapWellsOfNodes(model.wells, model.wellCount, model.nodeCount);
    activePeriods.assign(model.wellCount, -1);
}

}  // namespace welltest
