/*
 * Builds what line features contribute to one time step's linear system. Pointers to the caller's
 * segments and to the wells' own features are gathered first. The assembly then walks their line
 * elements, adding conduction, capacity and well terms to the matrix rows through the neighbour
 * lists. Capacity is also summed in rows of its own, which are handed on with the pressures and
 * the right-hand side once the walk is over.
 */
#include "fem/SegmentAssembly.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "fem/ElementAssembly.h"

namespace welltest {

// The pointers lead into both vectors and the wells' fracture lists, so these must outlive the
// result and must not be resized while it is in use.
std::vector<const SegmentFeature*> collectWorkingSegments(const std::vector<SegmentFeature>& segments,
                                                          const std::vector<WellRecord>& wells,
                                                          int wellCount) {
    std::vector<const SegmentFeature*> working;
    for (const SegmentFeature& segment : segments) working.push_back(&segment);
    // Capped by the vector's size, so a larger wellCount cannot index past the end.
    const int count = std::min<int>(wellCount, static_cast<int>(wells.size()));
    for (int w = 0; w < count; ++w) {
        const WellRecord& well = wells[w];
        if (well.type == 1) {
            working.push_back(&well.wings[0]);
            working.push_back(&well.wings[1]);
        } else if (well.type == 2) {
            for (const SegmentFeature& fracture : well.fractures) working.push_back(&fracture);
        }
    }
    return working;
}

void assembleSegments(const EngineModel& model, const NeighbourLists& lists, StepSystem& system,
                      const std::vector<const SegmentFeature*>& workingSegments,
                      const double* pData, double* bData, double dt, double t) {
    bool anyLine = false;
    for (const SegmentFeature* feature : workingSegments) anyLine |= !feature->lineElements.empty();
    // With no line element the step is left as it stands: neither segmentCapacityRows nor
    // activePeriods is refreshed.
    if (!anyLine) return;

    const int np = model.nodeCount;
    double* matrix = system.matrixRows.data();
    double* capacity = system.segmentCapacityRows.data();
    // These rows are rebuilt from zero, whereas matrixRows is added to and must already hold the
    // step's other terms.
    std::fill(system.segmentCapacityRows.begin(), system.segmentCapacityRows.end(), 0.0);
    for (int w = 0; w < model.wellCount; ++w)
        system.activePeriods[w] = findActivePeriod(model.wells[w], t).value_or(-1);

    auto add = [&](double* rows, int r, int c, double v) { rows[findSlot(lists, r, c)] += v; };
    // A production node of a well on the feature: once per line element that
    // ends there.
    auto wellTerms = [&](const SegmentFeature& feature, int node) {
        // Wells are numbered from 1 here, with 0 for no well, hence w - 1 in the per-well tables.
        const int w = system.wellOfNode[node];
        if (w == 0) return;
        const int k = system.activePeriods[w - 1];
        if (k < 0) return;
        assert(k < static_cast<int>(model.wellRateTerms[w - 1].size()));
        const double ell = feature.length, f = feature.dimensionlessConductivity;
        const double storage = (1.0 / dt) * f * ell * model.wellStorageTerms[w - 1];
        add(matrix, node, node, storage);
        add(capacity, node, node, storage);
        // The same amount is recorded per node so that addRedistribution can later multiply it by
        // a pressure rise.
        if (!system.wellStorageAt.empty()) system.wellStorageAt[node] += storage;
        bData[node - 1] += -ell * f * model.wellRateTerms[w - 1][k];
    };

    const double eta = model.diffusivity;
    for (const SegmentFeature* feature : workingSegments) {
        const double ell = feature->length, f = feature->dimensionlessConductivity;
        const double etaF = f * eta / feature->storativity;
        for (const LineElement& line : feature->lineElements) {
            // A triangle flatter than the tagging tolerance lists three
            // pairs; only the first is a line element.
            if (line.nodes.size() < 2) continue;
            const int a = line.nodes[0], b = line.nodes[1];
            if (a < 1 || a > np || b < 1 || b > np) continue;
            // Line elements are triangle edges, so their ends are neighbours;
            // a pair that is not cannot be coupled, and half of its terms
            // (the diagonal ones) would only leak: leave it out altogether.
            if (findEntry(lists, a, b) < 0) continue;
            const DataPoint& pa = model.nodeTable[a];
            const DataPoint& pb = model.nodeTable[b];
            const double dx = pa.x - pb.x, dy = pa.y - pb.y;
            const double length = std::sqrt(dx * dx + dy * dy);

            // The capacity part does not scale with the element length.
            const double diagonal = ell * f * (1.0 / length + 1.0 / (3.0 * etaF * dt));
            // The 1/length parts cancel across a row, so a uniform pressure drives no flow: with
            // ell * f = 1 and length 2 they are +0.5 and -0.5.
            const double offDiagonal = ell * f * (1.0 / (6.0 * etaF * dt) - 1.0 / length);
            add(matrix, a, a, diagonal);
            add(matrix, a, b, offDiagonal);
            add(matrix, b, a, offDiagonal);
            add(matrix, b, b, diagonal);
            const double diagonalStore = ell * f / (3.0 * etaF * dt);
            const double offDiagonalStore = ell * f / (6.0 * etaF * dt);
            add(capacity, a, a, diagonalStore);
            add(capacity, a, b, offDiagonalStore);
            add(capacity, b, a, offDiagonalStore);
            add(capacity, b, b, diagonalStore);

            wellTerms(*feature, a);
            wellTerms(*feature, b);
        }
    }

    // Must follow the loop: capacity is summed over elements that share nodes and is complete only
    // here.
    addCapacityProduct(lists, capacity, pData, bData);
}

}  // namespace welltest
