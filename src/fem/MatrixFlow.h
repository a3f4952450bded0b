// The matrix of a double-porosity rock, solved node by node inside each time
// step and eliminated from the global system.
//
// The equation. Per unit area of a fissured sub-domain d the matrix is a
// chain of cells k = 0 … N − 1 (cell 0 at the block's surface) of capacity
// c_k and conductances g_0 (fissure to cell 0) and g_k (cell k − 1 to k):
//
//     c_k ∂m_k/∂t = g_k (m_{k−1} − m_k) − g_{k+1} (m_k − m_{k+1}),   m_{−1} = p_f,
//
// and the fissure at the node receives g_0 (m_0 − p_f) per unit area,
// weighted by the node's lumped share A of the sub-domain's triangles
// (a third of each one's area). Pseudo-steady flow (Warren and Root) is the
// chain of one cell, c_0 = (1 − ω) s_d/η, g_0 = k_d λ/r²; slabs and spheres
// are the one-dimensional diffusion across the block (diffusivity λ/3 and
// λ/15 in k_d/r², the block's half-size taken as 1) on cells graded
// towards the surface, where the early transient lives.
//
// The steps. A step of length Δt from the level m̃ (backward Euler: mⁿ;
// BDF2: the combined level (α₁ mⁿ − α₂ mⁿ⁻¹)/α₀ with Δt/α₀, as the
// fissures take it) is the tridiagonal system
//
//     T m = (c/Δt)∘m̃ + g_0 p_f e_0,   T = diag(c/Δt) + the chain's conductances,
//
// so m = y + g_0 p_f z with y = T⁻¹((c/Δt)∘m̃) and z = T⁻¹ e_0 (one per
// sub-domain and step: T does not depend on the node). The node's flux
// g_0 (m_0 − p_f) then adds
//
//     A g_0 (1 − g_0 z_0)  to the diagonal,   A g_0 y_0  to the right-hand side,
//
// a positive diagonal term (0 < g_0 z_0 < 1): the system stays symmetric
// positive definite and of the same pattern. After the solve the cells
// take m = y + g_0 p_f z; a failed step keeps them.
//
// Constant-pressure nodes add nothing (their rows are fixed); their matrix
// follows the fixed pressure.
#pragma once

#include <vector>

#include <welltest/options.h>
#include <welltest/records.h>

#include "fem/NeighbourLists.h"
#include "fem/StepSystem.h"

namespace welltest {

// Cells of the matrix of one sub-domain, per unit area of rock (see above);
// no cells: single porosity.
struct MatrixBlockModel {
    std::vector<double> capacity;     // c_k, h/m² in the engine's units
    std::vector<double> conductance;  // g_k, 1/m²: g_0 to the fissure, g_k between cells k − 1 and k
};

// Cells of the transient forms, and the growth of their widths from the
// surface inwards.
inline constexpr int kMatrixCells = 20;
inline constexpr double kMatrixCellGrowth = 1.3;

// The cells of a sub-domain of multipliers kd, sd, in a reservoir of
// diffusivity eta (m²/h), λ referred to the length radius (m).
MatrixBlockModel matrixBlockModel(const DoublePorosity& rock, double kd, double sd, double eta, double radius);

// The fissured sub-domains of a run: their matrix cells (none where single
// porosity) and the storage multipliers the fissures keep, ω s_d.
struct FissuredSubdomains {
    std::vector<MatrixBlockModel> blocks;
    std::vector<double> fissureStorage;
};
FissuredSubdomains fissuredSubdomains(const DoublePorositySettings& settings, const std::vector<double>& kd,
                                      const std::vector<double>& sd, double eta, const std::vector<WellRecord>& wells,
                                      int wellCount);

// Why a record cannot be run, or null.
const char* doublePorosityRefusal(const DoublePorosity& rock);

class MatrixFlow {
public:
    // Columns of matrix cells at every node of a fissured sub-domain's
    // triangles, all at the node's initial pressure initial[node − 1].
    MatrixFlow(const EngineModel& model, const std::vector<MatrixBlockModel>& blocks,
               const std::vector<int>& fixedNodes, const double* initial);

    bool empty() const { return columns_.empty(); }

    // Adds the matrix of a step of (effective) length dt to the assembled
    // system, from the level currentWeight · mⁿ − previousWeight · mⁿ⁻¹.
    void assemble(const NeighbourLists& lists, StepSystem& system, double* bData, double dt, double currentWeight,
                  double previousWeight);

    // Adds to a system's values (aligned with the lists) the change of the
    // matrix's diagonal terms from steps of length dt to steps of length
    // otherDt: a factor made ahead for a later step carries them at that
    // step's length, as it carries its capacity terms.
    void addDiagonalChange(const NeighbourLists& lists, double* values, double dt, double otherDt);

    // The cells' pressures at the end of the step, from the fissures'
    // solved pressures; a step not solved keeps them.
    void finish(const double* pData, bool solved);

    // The pressures of the cells of node's first column (tests).
    std::vector<double> cellsAt(int node) const;

private:
    struct Column {
        int node = 0;
        int block = 0;       // sub-domain − 1
        double area = 0.0;   // the node's lumped share of the sub-domain
        int first = 0;       // its first cell in the state arrays
        bool fixed = false;  // a constant-pressure node
        int diagonalSlot = -1;  // of the node's diagonal, found on first use
    };
    struct StepFactor {      // T of one sub-domain for the step: Thomas coefficients
        std::vector<double> pivot, inversePivot, upper, z;
    };
    std::vector<MatrixBlockModel> blocks_;
    std::vector<Column> columns_;
    std::vector<double> current_, previous_, solved_;
    std::vector<StepFactor> factors_;
};

}  // namespace welltest
