/*
 * Couples matrix blocks to the fissure pressures without adding unknowns to the global system.
 * Each fissured sub-domain gets a one-dimensional chain of cells, and each node touching it a
 * column of such cells. In every step the column is eliminated into the node's diagonal and
 * right-hand side, the global solve finds the fissure pressure, and the cells are then recovered
 * from it. Assembly leaves its factors and partial solutions in the object for that recovery, so
 * the two calls must come in pairs, in that order.
 */
#include "fem/MatrixFlow.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace welltest {

// Cell 0 lies at the block's surface. conductance[0] joins it to the fissure and conductance[k]
// joins cell k to cell k − 1; both arrays are per unit of area.
MatrixBlockModel matrixBlockModel(const DoublePorosity& rock, double kd, double sd, double eta, double radius) {
    MatrixBlockModel m;
    // An empty capacity marks a sub-domain without matrix blocks, and the code below tests for
    // that.
    if (!(rock.omega < 1.0)) return m;
    const double storage = (1.0 - rock.omega) * sd / eta;
    const double exchange = kd / (radius * radius);
    if (rock.shape == MatrixShape::pseudoSteady) {
        m.capacity = {storage};
        m.conductance = {exchange * rock.lambda};
        return m;
    }
    // Faces from the surface (1) to the centre (0), widths growing inwards
    // by kMatrixCellGrowth.
    const bool sphere = rock.shape == MatrixShape::spheres;
    // When all cells change at one rate, a slab exchanges 3 times the diffusion per unit of mean
    // pressure difference and a sphere 15 times, so the division gives one lambda the same late
    // exchange in all shapes.
    const double diffusion = exchange * rock.lambda / (sphere ? 15.0 : 3.0);
    const int n = kMatrixCells;
    // The geometric widths must sum to 1: with growth 2 and 3 cells they would be 1/7, 2/7 and
    // 4/7, and the faces 1, 6/7, 4/7 and 0.
    const double first = (kMatrixCellGrowth - 1.0) / (std::pow(kMatrixCellGrowth, n) - 1.0);
    std::vector<double> faces(n + 1), centres(n);
    faces[0] = 1.0;
    // The last face is set to 0 outright, so that rounding leaves no gap or overlap at the centre.
    for (int k = 0; k < n; ++k) faces[k + 1] = k + 1 == n ? 0.0 : faces[k] - first * std::pow(kMatrixCellGrowth, k);
    for (int k = 0; k < n; ++k) centres[k] = 0.5 * (faces[k] + faces[k + 1]);
    // Surface per unit volume at a face: 1 for slabs, 3 z² for spheres.
    const auto surface = [sphere](double z) { return sphere ? 3.0 * z * z : 1.0; };
    m.capacity.resize(n);
    m.conductance.resize(n);
    for (int k = 0; k < n; ++k) {
        // The shares telescope to 1 in either shape, so the cells together hold exactly the matrix
        // storage.
        const double share = sphere ? std::pow(faces[k], 3) - std::pow(faces[k + 1], 3) : faces[k] - faces[k + 1];
        m.capacity[k] = storage * share;
        // The fissure acts at the face itself, so the first gap is half a cell; the others run
        // from centre to centre.
        const double gap = k == 0 ? faces[0] - centres[0] : centres[k - 1] - centres[k];
        m.conductance[k] = diffusion * surface(faces[k]) / gap;
    }
    return m;
}

FissuredSubdomains fissuredSubdomains(const DoublePorositySettings& settings, const std::vector<double>& kd,
                                      const std::vector<double>& sd, double eta, const std::vector<WellRecord>& wells,
                                      int wellCount) {
    FissuredSubdomains out;
    out.fissureStorage = sd;
    out.blocks.resize(sd.size());
    if (!settings.subdomains || settings.count <= 0) return out;
    double radius = settings.lambdaRadius;
    // Without a given radius, the first well of type 0 or 1 with a positive one supplies it; the
    // loop condition stops the search there.
    for (int w = 0; radius <= 0.0 && w < std::min<int>(wellCount, static_cast<int>(wells.size())); ++w)
        if ((wells[w].type == 0 || wells[w].type == 1) && wells[w].radius > 0.0) radius = wells[w].radius;
    if (radius <= 0.0) radius = 0.1;
    // Sub-domains beyond the settings' count keep their full storage and an empty block.
    for (std::size_t d = 0; d < sd.size() && d < static_cast<std::size_t>(settings.count); ++d) {
        const DoublePorosity& rock = settings.subdomains[d];
        if (!(rock.omega < 1.0)) continue;
        out.fissureStorage[d] = sd[d] * rock.omega;
        out.blocks[d] = matrixBlockModel(rock, kd[d], sd[d], eta, radius);
    }
    return out;
}

const char* doublePorosityRefusal(const DoublePorosity& rock) {
    // Returns the reason, or null when the values can be taken. The negated comparisons refuse NaN
    // as well.
    if (!(rock.omega > 0.0 && rock.omega <= 1.0)) return "omega must be above 0 and at most 1";
    // At omega = 1 there is no matrix, so lambda is not looked at.
    if (rock.omega < 1.0 && !(rock.lambda > 0.0 && std::isfinite(rock.lambda)))
        return "lambda must be a positive number";
    if (rock.shape != MatrixShape::pseudoSteady && rock.shape != MatrixShape::slabs &&
        rock.shape != MatrixShape::spheres)
        return "the matrix shape must be pseudoSteady, slabs or spheres";
    return nullptr;
}

MatrixFlow::MatrixFlow(const EngineModel& model, const std::vector<MatrixBlockModel>& blocks,
                       const std::vector<int>& fixedNodes, const double* initial)
    : blocks_(blocks), factors_(blocks.size()) {
    // A node's share of a sub-domain: a third of the (signed) area of each of
    // its triangles there, as the lumped capacity would have it.
    std::map<std::pair<int, int>, double> shares;
    for (int e = 1; e <= model.elementCount; ++e) {
        const int d = model.elementSubdomains[e - 1] - 1;
        if (d < 0 || d >= static_cast<int>(blocks_.size()) || blocks_[d].capacity.empty()) continue;
        const std::array<int, 3>& n = model.elementTable[e];
        const DataPoint &a = model.nodeTable[n[0]], &b = model.nodeTable[n[1]], &c = model.nodeTable[n[2]];
        const double area = 0.5 * ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
        // Keyed by node and sub-domain: a node on the border of two fissured sub-domains gets a
        // column in each, with its own area.
        for (int node : n) shares[{node, d}] += area / 3.0;
    }
    std::vector<char> fixed(model.nodeCount + 1, 0);
    for (int r : fixedNodes)
        if (r >= 1 && r <= model.nodeCount) fixed[r] = 1;
    int cells = 0;
    for (const auto& [key, area] : shares) {
        Column c;
        c.node = key.first;
        c.block = key.second;
        c.area = area;
        c.first = cells;
        // A fixed node keeps its column, whose cells still follow the prescribed pressure, but the
        // column adds nothing to the system.
        c.fixed = fixed[c.node] != 0;
        cells += static_cast<int>(blocks_[c.block].capacity.size());
        columns_.push_back(c);
    }
    current_.resize(cells);
    // Every cell starts at its node's initial pressure, in equilibrium with the fissure.
    for (const Column& c : columns_)
        std::fill_n(current_.begin() + c.first, blocks_[c.block].capacity.size(), initial[c.node - 1]);
    previous_ = current_;
    solved_.resize(cells);
}

// With T the column's matrix and g = conductance[0], the cells are x = y + g·p·z, where T y holds
// the old levels and p is the unknown fissure pressure. The flow into the matrix, g (p − x_0),
// thus splits into a part proportional to p and a known part.
void MatrixFlow::assemble(const NeighbourLists& lists, StepSystem& system, double* bData, double dt,
                          double currentWeight, double previousWeight) {
    if (columns_.empty()) return;
    // Thomas coefficients of each sub-domain's T for this step, and z = T⁻¹ e_0.
    for (std::size_t d = 0; d < blocks_.size(); ++d) {
        const MatrixBlockModel& m = blocks_[d];
        const std::size_t n = m.capacity.size();
        StepFactor& f = factors_[d];
        f.pivot.assign(n, 0.0);
        f.upper.assign(n, 0.0);
        f.z.assign(n, 0.0);
        // The back substitution below starts from n − 1, which would wrap around for an empty
        // block.
        if (n == 0) continue;
        for (std::size_t k = 0; k < n; ++k) {
            const double inner = k + 1 < n ? m.conductance[k + 1] : 0.0;
            const double diagonal = m.capacity[k] / dt + m.conductance[k] + inner;
            // T is symmetric with −conductance[k] beside the diagonal, so one array serves both
            // neighbours in the elimination.
            f.pivot[k] = k == 0 ? diagonal : diagonal + m.conductance[k] * f.upper[k - 1];  // upper < 0
            f.upper[k] = -inner / f.pivot[k];
        }
        // Forward: w_0 = 1/pivot_0, w_k = g_k w_{k−1}/pivot_k; back: x_k = w_k − upper_k x_{k+1}.
        f.inversePivot.resize(n);
        for (std::size_t k = 0; k < n; ++k) f.inversePivot[k] = 1.0 / f.pivot[k];
        f.z[0] = 1.0 / f.pivot[0];
        for (std::size_t k = 1; k < n; ++k) f.z[k] = m.conductance[k] * f.z[k - 1] / f.pivot[k];
        for (std::size_t k = n - 1; k-- > 0;) f.z[k] -= f.upper[k] * f.z[k + 1];
    }
    double* matrix = system.matrixRows.data();
    for (Column& c : columns_) {
        const MatrixBlockModel& m = blocks_[c.block];
        const StepFactor& f = factors_[c.block];
        const std::size_t n = m.capacity.size();
        double* y = solved_.data() + c.first;
        const double* now = current_.data() + c.first;
        const double* before = previous_.data() + c.first;
        for (std::size_t k = 0; k < n; ++k) {
            // The old levels as the time scheme weighs them: weights 4/3 and 1/3 on cells resting
            // at 9 give 12 − 3 = 9.
            const double level = currentWeight * now[k] - (previousWeight != 0.0 ? previousWeight * before[k] : 0.0);
            const double rhs = (m.capacity[k] / dt) * level + (k > 0 ? m.conductance[k] * y[k - 1] : 0.0);
            y[k] = rhs * f.inversePivot[k];
        }
        for (std::size_t k = n - 1; k-- > 0;) y[k] -= f.upper[k] * y[k + 1];
        // Skipped only after the solve, because the recovery needs y for fixed nodes too.
        if (c.fixed) continue;
        const double g = m.conductance[0];
        // Looked up once and kept, so later calls must pass lists with the same layout.
        if (c.diagonalSlot < 0) c.diagonalSlot = findSlot(lists, c.node, c.node);
        // One cell with capacity/dt = 3 and g = 1 has z_0 = 1/4: the diagonal gains 0.75 per unit
        // area. If the cell was at 8, y = 6, and a fissure at 8 balances it, as 0.75 · 8 = 6.
        matrix[c.diagonalSlot] += c.area * g * (1.0 - g * f.z[0]);
        bData[c.node - 1] += c.area * g * y[0];
    }
}

namespace {

// z_0 = (T⁻¹ e_0)_0 of a block for steps of length dt: the surface cell's
// response to the fissure, by the same elimination as the step's.
double surfaceResponse(const MatrixBlockModel& m, double dt) {
    const std::size_t n = m.capacity.size();
    // Eliminating from the centre outwards leaves the surface cell's pivot.
    double pivot = 0.0;
    // Ending at the surface makes the last pivot the inverse of z_0, with no back substitution.
    // The block must have at least one cell.
    for (std::size_t k = n; k-- > 0;) {
        const double inner = k + 1 < n ? m.conductance[k + 1] : 0.0;
        const double diagonal = m.capacity[k] / dt + m.conductance[k] + inner;
        pivot = k + 1 < n ? diagonal - inner * inner / pivot : diagonal;
    }
    return 1.0 / pivot;
}

}  // namespace

// Turns a diagonal assembled for dt into the one for otherDt, leaving the cells and the step's
// factors untouched.
void MatrixFlow::addDiagonalChange(const NeighbourLists& lists, double* values, double dt, double otherDt) {
    if (columns_.empty()) return;
    std::vector<double> change(blocks_.size(), 0.0);
    for (std::size_t d = 0; d < blocks_.size(); ++d) {
        const MatrixBlockModel& m = blocks_[d];
        if (m.capacity.empty()) continue;
        const double g = m.conductance[0];
        // The assembled term is g (1 − g z_0), so the difference has dt first. With capacity 6 and
        // g = 1, going from dt = 2 to 6 takes z_0 from 1/4 to 1/2 and the term from 0.75 to 0.5: a
        // change of −0.25.
        change[d] = g * g * (surfaceResponse(m, dt) - surfaceResponse(m, otherDt));
    }
    for (Column& c : columns_) {
        if (c.fixed) continue;
        if (c.diagonalSlot < 0) c.diagonalSlot = findSlot(lists, c.node, c.node);
        values[c.diagonalSlot] += c.area * change[c.block];
    }
}

void MatrixFlow::finish(const double* pData, bool solved) {
    // After a failed solve both time levels stay as they were, so the step can be assembled again.
    if (!solved) return;
    // The present level becomes the older one; the swapped-in values are all overwritten below.
    previous_.swap(current_);
    for (const Column& c : columns_) {
        const MatrixBlockModel& m = blocks_[c.block];
        const StepFactor& f = factors_[c.block];
        const double feed = m.conductance[0] * pData[c.node - 1];
        for (std::size_t k = 0; k < m.capacity.size(); ++k)
            current_[c.first + k] = solved_[c.first + k] + feed * f.z[k];
    }
}

// Cells from the surface inwards. For a node with several columns this is the one of the lowest
// sub-domain, as the columns follow the map's order; a node without any gives an empty vector.
std::vector<double> MatrixFlow::cellsAt(int node) const {
    for (const Column& c : columns_)
        if (c.node == node)
            return {current_.begin() + c.first, current_.begin() + c.first + blocks_[c.block].capacity.size()};
    return {};
}

}  // namespace welltest
