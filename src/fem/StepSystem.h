// What one run of the engine reads and the working rows it assembles into.
#pragma once

#include <array>
#include <vector>

#include <welltest/options.h>
#include <welltest/records.h>

#include "fem/LogPolarElements.h"

namespace welltest {

// The model a run steps: the caller's tables, read only for the whole run.
struct EngineModel {
    const std::vector<std::array<int, 3>>& elementTable;  // element e in slot e
    const std::vector<DataPoint>& nodeTable;              // node n in slot n
    int elementCount;                                     // NE
    int nodeCount;                                        // NP
    const std::vector<WellRecord>& wells;
    int wellCount;
    const std::vector<std::vector<double>>& wellRateTerms;  // per well, per flow period
    const std::vector<double>& wellStorageTerms;            // per well
    const std::vector<double>& permeabilityMultipliers;     // by sub-domain − 1
    const std::vector<double>& storageMultipliers;          // by sub-domain − 1
    const std::vector<int>& elementSubdomains;              // element e at e − 1
    const OuterBoundary& boundary;
    double diffusivity;       // η, m²/h
    double anisotropyRatio;   // kx / ky
    NearWellElements nearWellElements = NearWellElements::linear;
};

// Rows of one step's system, entry for entry aligned with the neighbour
// lists (row after row), plus what the assembly derives once per run.
struct StepSystem {
    std::vector<double> matrixRows;           // coefficients of the system
    std::vector<double> capacityRows;         // capacity and storage terms of the triangles and wells
    std::vector<double> segmentCapacityRows;  // capacity and storage terms of the line features
    std::vector<int> wellOfNode;              // per node, findWellOfNode (0: no well); slot 0 unused
    std::vector<int> activePeriods;           // per well, the period of this step (−1: none)
    // Per node (slot 0 unused), the well storage W/Δt the step put on its
    // diagonal: what a changing storage multiplies.
    std::vector<double> wellStorageAt;
    // Per element e, the nine slots of its coefficients (nᵢ, nⱼ), row by
    // row, at 9 (e − 1): the pattern is fixed, so they are looked up on the
    // first step only.
    std::vector<int> elementSlots;
    // What of a triangle does not change from step to step, computed on the
    // first step exactly as every step would: its nine conduction terms
    // (row by row, at 9 (e − 1)), and kd · area and η of its sub-domain at
    // e − 1.
    std::vector<double> elementConduction;
    std::vector<double> elementScale;
    std::vector<double> elementDiffusivity;
    // NearWellElements::logPolar: the triangles integrated in a well's polar
    // coordinates (made on the first step with the terms above).
    LogPolarElements logPolar;

    // Sizes the rows for nnz coefficients and maps every node to its well.
    void prepare(const EngineModel& model, int entryCount);
};

}  // namespace welltest
