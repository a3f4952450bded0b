// Rate-dependent (non-Darcy) skin of vertical wells: the pressure drop
// between the sand face and the wellbore that grows with the sand-face rate.
//
// The equation (options.h, RateDependentSkin): with Δ = a D q_sf |q_sf|,
//
//     p_w = p_sf − Δ,        q_sf = q + C_e dp_w/dt,
//
// C_e the well's storage in the engine's own balance (its storage term over
// its rate term per unit rate: 24 C/B for a liquid). The storage acts on
// p_w = p_sf − Δ, so a step from the level Δ̃ (backward Euler: Δⁿ; BDF2:
// the combined level, the weights of the pressures) adds
//
//     b_r += (W_r/Δt) (Δⁿ⁺¹ − Δ̃)
//
// at every production node r (W_r/Δt what the assembly put on r's
// diagonal), and nothing to the matrix: the system keeps its pattern and
// its symmetric positive-definite form, and the fast solve's factor serves
// as before. Why an extra pressure drop and not a ring of rate-dependent
// permeability: the drop sits where the storage acts (between the sand
// face and the wellbore), as the definition has it, and it leaves the
// matrix alone; a ring whose permeability changed every step would change
// the matrix every step and put the turbulent drop inside the reservoir,
// behind the storage.
//
// The drop depends on the step's own sand-face rate, and an explicit one
// (Δ from the last step's rate) is unstable: right after a change of rate
// the steps are short, and a rate error of one step returns amplified by
// 2 D|q| over the near-well resistance. The step is solved implicitly
// instead, exactly, through the system's linearity in Δ:
//  1. solve with the trial Δ₁ (the last step's drop; without storage
//     q_sf = q and Δ = a D q|q| is exact: done);
//  2. Δ₂ from the balance q = q_s + C_e (p̄₁ − Δ(q) − p̃_w)/Δt with the sand
//     face held at the first solution's mean p̄₁ (its error contracts: the
//     sand face moves less than the drop), and solve again;
//  3. the two solutions give the sand face as an affine function of Δ,
//     p̄(Δ) = p̄₁ + m (Δ − Δ₁), and the balance with it one equation
//     α q|q| + q = R, solved in closed form; the step's pressures are the
//     same combination of the two solutions, the right-hand side that of Δ.
// p̄ is the mean over the well's nodes, as the well's history is; the
// history is then p̄_sf − Δ at every time node (SolverRun). One well with
// D > 0 a run (the affine model of several would need one solve each).
#pragma once

#include <vector>

#include <welltest/options.h>

#include "fem/StepSystem.h"

namespace welltest {

// Why a record cannot be run on a well of the given type (0 vertical), or null.
const char* rateDependentSkinRefusal(const RateDependentSkin& skin, int wellType);

// How many of the first wellCount wells have D > 0.
int rateDependentSkinWells(const RateDependentSkinSettings& settings, int wellCount);

class NonDarcySkin {
public:
    // scales[w]: a·D of well w (MPa per (m³/d)²), 0 for none; the first
    // well with one is modelled.
    NonDarcySkin(const EngineModel& model, const std::vector<double>& scales, int timeNodeCount);

    bool active() const { return well_ >= 0; }

    // Step j: the trial drop's storage term on bData (nodes where fixed[r]
    // is nonzero left alone); level is the capacity level of the step (pⁿ
    // or p̃), read before the solve.
    void addStep(const StepSystem& system, const std::vector<double>& timeTable, int j, const double* level,
                 const std::vector<char>& fixed, double* bData, double stepLength, double currentWeight,
                 double previousWeight);

    // After the first solve (its pressures `first`): moves bData to the
    // second trial; false when no second solve is needed.
    bool secondTrial(const StepSystem& system, const std::vector<char>& fixed, double* bData, const double* first);

    // After the second solve (pData): the exact drop; pData and bData become
    // those of the step.
    void combine(const StepSystem& system, const std::vector<char>& fixed, double* bData, const double* first,
                 double* pData, int nodeCount);

    // The second solve failed: bData back to the first trial, whose
    // pressures the caller keeps.
    void keepFirst(const StepSystem& system, const std::vector<char>& fixed, double* bData);

    // Step j kept the previous pressures, and so the previous drop.
    void failedStep(int j);

    int well() const { return well_; }
    // Δ₂ − Δ₁ of the step in progress, after secondTrial.
    double trialChange() const { return second_ - trial_; }
    // Δ at every time node (MPa of the engine's variable).
    const std::vector<double>& drops() const { return drops_; }

private:
    double surfaceRate(int w, double t) const;
    double meanOver(int w, const double* values) const;
    void addDrop(const StepSystem& system, const std::vector<char>& fixed, double* bData, double change) const;

    const EngineModel& model_;
    int well_ = -1;
    double scale_ = 0.0;    // a D
    double storage_ = 0.0;  // C_e
    std::vector<double> drops_;
    // The step in progress.
    int step_ = 0;
    double stepLength_ = 0.0, levelDrop_ = 0.0, wellLevel_ = 0.0, surface_ = 0.0;
    double trial_ = 0.0, second_ = 0.0, firstMean_ = 0.0;
};

}  // namespace welltest
