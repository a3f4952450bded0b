/*
 * Builds one implicit time step's linear system by adding each triangle's conduction and capacity
 * into sparse rows, then wellbore storage and rate on the triangle edges that lie on a well.
 * Whatever does not depend on the step is computed on the first call and kept in StepSystem; later
 * calls combine it with dt and the flow period active at t. Constant-pressure rows are overwritten
 * after the triangle loop, and the capacity times the previous pressures joins the right-hand side
 * last, so it sees the finished capacity rows. Nodes, elements and wells are numbered from 1,
 * while bData and several per-element arrays start at 0.
 */
#include "fem/ElementAssembly.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace welltest {

int findWellOfNode(const std::vector<WellRecord>& wells, int wellCount, int node) {
    // The smaller of the two counts keeps the loop inside the vector when wellCount exceeds the
    // records present.
    const int count = std::min<int>(wellCount, static_cast<int>(wells.size()));
    for (int w = 0; w < count; ++w)
        if (std::find(wells[w].nodes.begin(), wells[w].nodes.end(), node) != wells[w].nodes.end())
            return w + 1;
    return 0;
}

std::vector<int> mapWellsOfNodes(const std::vector<WellRecord>& wells, int wellCount, int nodeCount) {
    // Every triangle asks for the wells of its three nodes at every step:
    // answer that from a table built once, well by well, so that the first
    // well listing a node keeps it, as findWellOfNode decides.
    std::vector<int> wellOf(nodeCount + 1, 0);
    const int count = std::min<int>(wellCount, static_cast<int>(wells.size()));
    // Node numbers outside 1 … nodeCount are skipped, since they would index past the table.
    for (int w = 0; w < count; ++w)
        for (int node : wells[w].nodes)
            if (node >= 1 && node <= nodeCount && wellOf[node] == 0) wellOf[node] = w + 1;
    return wellOf;
}

// Accumulates the durations into period end times and stops at the first end not before t. With
// durations 10 and 5, t = 10 gives period 0, t = 10.5 gives 1 and t = 15.1 gives none.
std::optional<int> findActivePeriod(const WellRecord& well, double t) {
    const int count = std::min(well.periodCount, kMaxFlowPeriods);
    double end = 0.0;
    for (int k = 0; k < count; ++k) {
        end += well.periodDurations[k];
        // The tolerance keeps a time that rounding pushed just past a period's end in that period,
        // instead of switching to the next rate one step early.
        if (t <= end + 0.000001) return k;
    }
    return std::nullopt;
}

namespace {

double distance(const DataPoint& a, const DataPoint& b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Calls f(node) for every constant-pressure node, in the boundary's order.
template <class F>
void forEachConstantPressureNode(const OuterBoundary& boundary, F&& f) {
    // Shape 0 has one condition for the whole boundary, shapes 1 and 2 have one per edge, and
    // other shapes visit nothing. A node shared by two constant-pressure edges is visited twice,
    // so f must tolerate repeats.
    if (boundary.shape == 0) {
        if (boundary.condition == 0)
            for (int node : boundary.nodes) f(node);
    } else if (boundary.shape == 1 || boundary.shape == 2) {
        for (const EdgeRecord& edge : boundary.edges)
            if (edge.condition == 0)
                for (int node : edge.nodes) f(node);
    }
}

}  // namespace

std::vector<int> constantPressureNodes(const OuterBoundary& boundary, int nodeCount) {
    std::vector<int> nodes;
    forEachConstantPressureNode(boundary, [&](int r) {
        if (r >= 1 && r <= nodeCount) nodes.push_back(r);
    });
    return nodes;
}

void assembleElements(const EngineModel& model, const NeighbourLists& lists, StepSystem& system,
                      const double* pData, double* bData, double dt, double t) {
    const int np = model.nodeCount;
    // The two factors multiply to 1: a ratio of 4 gives sx = 2 and sy = 0.5. The ratio must be
    // positive.
    const double sx = std::sqrt(model.anisotropyRatio);
    const double sy = 1.0 / sx;
    const double eta = model.diffusivity;
    double* matrix = system.matrixRows.data();
    double* capacity = system.capacityRows.data();

    // The loops below accumulate with +=, so leftovers of the previous step have to be cleared
    // first.
    std::fill(system.matrixRows.begin(), system.matrixRows.end(), 0.0);
    std::fill(system.capacityRows.begin(), system.capacityRows.end(), 0.0);
    std::fill(bData, bData + np, 0.0);
    std::fill(system.wellStorageAt.begin(), system.wellStorageAt.end(), 0.0);
    // The period is looked up at the end of the step, so one rate holds for the whole step; -1
    // marks a well with no active period.
    for (int w = 0; w < model.wellCount; ++w)
        system.activePeriods[w] = findActivePeriod(model.wells[w], t).value_or(-1);

    const std::vector<DataPoint>& nodes = model.nodeTable;
    const std::size_t slotCount = 9 * static_cast<std::size_t>(std::max(model.elementCount, 0));
    // The cache is rebuilt when the element count changes and at no other time, so a StepSystem
    // has to stay with one model and one set of neighbour lists.
    if (system.elementSlots.size() != slotCount) {
        system.elementSlots.resize(slotCount);
        system.elementConduction.resize(slotCount);
        system.elementScale.resize(std::max(model.elementCount, 0));
        system.elementDiffusivity.resize(std::max(model.elementCount, 0));
        if (model.nearWellElements == NearWellElements::logPolar) {
            system.logPolar = mapNearWellElements(model);
            system.logPolar.capacityTerms.resize(9 * system.logPolar.elements.size());
        }
        for (int e = 1; e <= model.elementCount; ++e) {
            const std::array<int, 3>& n = model.elementTable[e];
            const int d = model.elementSubdomains[e - 1];
            const double kd = model.permeabilityMultipliers[d - 1];
            const double sd = model.storageMultipliers[d - 1];
            const double x1 = nodes[n[0]].x, y1 = nodes[n[0]].y;
            const double x2 = nodes[n[1]].x, y2 = nodes[n[1]].y;
            const double x3 = nodes[n[2]].x, y3 = nodes[n[2]].y;
            // Signed: a clockwise triangle changes the sign of all its terms.
            const double area = 0.5 * (x2 * y3 + x1 * y2 + x3 * y1 - x2 * y1 - x3 * y2 - x1 * y3);
            // Gradients of the three linear shape functions; they need a nonzero area. For corners
            // (0,0), (1,0), (0,1) the area is 0.5, b = (-1, 1, 0) and c = (-1, 0, 1). Each set
            // sums to zero, so a uniform pressure produces no conduction.
            const double b[3] = {(y2 - y3) / (2 * area), (y3 - y1) / (2 * area), (y1 - y2) / (2 * area)};
            const double c[3] = {(x3 - x2) / (2 * area), (x1 - x3) / (2 * area), (x2 - x1) / (2 * area)};
            system.elementScale[e - 1] = kd * area;
            // Dividing the scale kd · area by this leaves sd · area / eta, so the permeability
            // multiplier cancels out of the storage.
            system.elementDiffusivity[e - 1] = kd * eta / sd;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    system.elementSlots[9 * (e - 1) + 3 * i + j] = findSlot(lists, n[i], n[j]);
                    system.elementConduction[9 * (e - 1) + 3 * i + j] = sx * b[i] * b[j] + sy * c[i] * c[j];
                }
            // A mapped triangle: its conduction in the well's polar plane
            // (isotropic, sx = sy = 1), its capacity from the mapped rule.
            const int mapped = system.logPolar.indexOf.empty() ? -1 : system.logPolar.indexOf[e - 1];
            if (mapped >= 0) {
                const LogPolarElement& m = system.logPolar.elements[mapped];
                system.elementScale[e - 1] = kd * m.area;
                for (int k = 0; k < 9; ++k) {
                    system.elementConduction[9 * (e - 1) + k] = m.conduction[k];
                    // Kept without the time step, which is applied in the loop below, so a change
                    // of dt needs no rebuild.
                    system.logPolar.capacityTerms[9 * mapped + k] = sd * m.capacity[k] / eta;
                }
            }
        }
    }
    const bool anyMapped = !system.logPolar.elements.empty();
    const double inverseStep = 1.0 / dt;

    for (int e = 1; e <= model.elementCount; ++e) {
        const int* slots = system.elementSlots.data() + 9 * (e - 1);
        const double* conductions = system.elementConduction.data() + 9 * (e - 1);
        const std::array<int, 3>& n = model.elementTable[e];
        const double kdArea = system.elementScale[e - 1];
        const double etaE = system.elementDiffusivity[e - 1];
        // Consistent (not lumped) capacity of the linear triangle.
        const double diagonalCapacity = 1.0 / (6.0 * etaE * dt);
        const double offDiagonalCapacity = 1.0 / (12.0 * etaE * dt);
        const double diagonalStore = kdArea / (6.0 * etaE * dt);
        const double offDiagonalStore = kdArea / (12.0 * etaE * dt);
        const int mapped = anyMapped ? system.logPolar.indexOf[e - 1] : -1;

        if (mapped >= 0) {
            // s_d ∫ φᵢφⱼ ρ² dA_w / (η Δt) = s_d ∫ φᵢφⱼ dA_z / (η Δt).
            const double* terms = system.logPolar.capacityTerms.data() + 9 * mapped;
            for (int i = 0; i < 9; ++i) {
                const int slot = slots[i];
                if (slot < 0) continue;
                const double store = terms[i] * inverseStep;
                matrix[slot] += kdArea * conductions[i] + store;
                capacity[slot] += store;
            }
        } else {
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) {
                    const int slot = slots[3 * i + j];
                    if (slot < 0) continue;  // not reachable: the lists come from these triangles
                    const double conduction = conductions[3 * i + j];
                    if (i == j) {
                        matrix[slot] += kdArea * (conduction + diagonalCapacity);
                        capacity[slot] += diagonalStore;
                    } else {
                        matrix[slot] += kdArea * (conduction + offDiagonalCapacity);
                        capacity[slot] += offDiagonalStore;
                    }
                }
            }
        }

        // The well acts along its edges: at most one edge per triangle, half
        // of the edge's flux and storage at each end.
        const int w1 = system.wellOfNode[n[0]], w2 = system.wellOfNode[n[1]], w3 = system.wellOfNode[n[2]];
        int a = 0, bNode = 0, w = 0;
        // Two corners on well nodes make a well edge. When all three are, the first branch wins
        // and only the edge between the first two corners counts.
        if (w1 != 0 && w2 != 0) {
            a = n[0], bNode = n[1], w = w1;
        } else if (w1 != 0 && w3 != 0) {
            a = n[0], bNode = n[2], w = w1;
        } else if (w1 == 0 && w2 != 0 && w3 != 0) {
            a = n[1], bNode = n[2], w = w2;
        }
        if (w == 0) continue;
        const int k = system.activePeriods[w - 1];
        // Outside its periods a well contributes neither rate nor storage.
        if (k < 0) continue;
        assert(k < static_cast<int>(model.wellRateTerms[w - 1].size()));
        // A mapped triangle's wellbore edge is its arc (r_w Δθ).
        const int ia = a == n[0] ? 0 : a == n[1] ? 1 : 2, ib = bNode == n[0] ? 0 : bNode == n[1] ? 1 : 2;
        const double length = mapped >= 0 ? mappedEdgeLength(system.logPolar.elements[mapped], ia, ib)
                                          : distance(nodes[a], nodes[bNode]);
        // Storage goes on the diagonal alone, half to each end, and equally into matrix and
        // capacity, so an unchanged pressure makes no storage flow.
        const double storage = (0.5 / dt) * length * model.wellStorageTerms[w - 1];
        for (int end : {a, bNode}) {
            const int slot = findSlot(lists, end, end);
            matrix[slot] += storage;
            capacity[slot] += storage;
            if (!system.wellStorageAt.empty()) system.wellStorageAt[end] += storage;
        }
        // A positive rate term lowers the right-hand side at both ends of the edge.
        const double flux = -(0.5 * length) * model.wellRateTerms[w - 1][k];
        bData[a - 1] += flux;
        bData[bNode - 1] += flux;
    }

    // A constant-pressure row keeps the node at its previous value; the
    // right-hand side (and any well rate already in it) stays.
    forEachConstantPressureNode(model.boundary, [&](int r) {
        if (r < 1 || r > np) return;
        // This has to follow the triangle loop, which also adds to these rows. Only the row is
        // replaced: other rows keep their coefficients for this node, so the full matrix is not
        // symmetric here. Repeated nodes do no harm, as the same values are written again.
        const int first = lists.rowStart[r];
        std::fill_n(matrix + first, lists.counts[r], 0.0);
        std::fill_n(capacity + first, lists.counts[r], 0.0);
        const int slot = findSlot(lists, r, r);
        if (slot < 0) return;  // a node of no triangle has no coefficient to fix
        matrix[slot] = 1.0;
        // With 1 on both diagonals the row reads new pressure = previous pressure plus whatever
        // bData already holds; a node at 200 with no well rate stays at 200.
        capacity[slot] = 1.0;
    });

    addCapacityProduct(lists, capacity, pData, bData);
}

}  // namespace welltest
