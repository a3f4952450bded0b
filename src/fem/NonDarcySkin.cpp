/*
 * Brings a pressure drop quadratic in the sand-face rate into one well's equations through the
 * right-hand side alone, by solving a step at two trial drops and blending the results. addStep
 * comes first, because it stores the level, rate and trial that the later calls read. secondTrial
 * then either ends the step or shifts the right-hand side for another solve, which combine or
 * keepFirst settles. bData carries the storage term of one current drop, so each call adds just
 * the difference from the one before. Steps run in ascending order, since drops_ supplies the
 * levels of later ones.
 */
#include "fem/NonDarcySkin.h"

#include <algorithm>
#include <cmath>

#include "fem/ElementAssembly.h"
#include "fem/StepScheme.h"

namespace welltest {

const char* rateDependentSkinRefusal(const RateDependentSkin& skin, int wellType) {
    // Negating the comparison also rejects NaN, which a plain test for below zero would let
    // through.
    if (!(skin.coefficient >= 0.0 && std::isfinite(skin.coefficient)))
        return "the non-Darcy coefficient D must be a number of at least 0";
    if (skin.coefficient > 0.0 && wellType != 0) return "a rate-dependent skin is modelled on vertical wells only";
    return nullptr;
}

int rateDependentSkinWells(const RateDependentSkinSettings& settings, int wellCount) {
    int count = 0;
    for (int w = 0; settings.wells && w < std::min(settings.count, wellCount); ++w)
        if (settings.wells[w].coefficient > 0.0) ++count;
    return count;
}

NonDarcySkin::NonDarcySkin(const EngineModel& model, const std::vector<double>& scales, int timeNodeCount)
    : model_(model) {
    for (int w = 0; w < std::min<int>(model.wellCount, static_cast<int>(scales.size())); ++w) {
        // Skipping a well without nodes keeps meanOver from dividing by zero.
        if (!(scales[w] > 0.0) || model.wells[w].nodes.empty()) continue;
        well_ = w;
        scale_ = scales[w];
        // The storage over the rate term per unit rate, from any period that flows.
        const WellRecord& well = model.wells[w];
        for (int k = 0; k < std::min(well.periodCount, kMaxFlowPeriods); ++k)
            if (well.periodRates[k] != 0.0 && model.wellRateTerms[w][k] != 0.0) {
                // The period's rate cancels out of the quotient, so whichever flowing period comes
                // first will do; with none, storage_ stays 0 and steps need one solve.
                storage_ = model.wellStorageTerms[w] * well.periodRates[k] / model.wellRateTerms[w][k];
                break;
            }
        drops_.assign(timeNodeCount, 0.0);
        break;
    }
}

double NonDarcySkin::surfaceRate(int w, double t) const {
    const std::optional<int> k = findActivePeriod(model_.wells[w], t);
    return k ? model_.wells[w].periodRates[*k] : 0.0;
}

double NonDarcySkin::meanOver(int w, const double* values) const {
    const std::vector<int>& nodes = model_.wells[w].nodes;
    double sum = 0.0;
    for (int r : nodes) sum += values[r - 1];
    return sum / static_cast<double>(nodes.size());
}

void NonDarcySkin::addDrop(const StepSystem& system, const std::vector<char>& fixed, double* bData, double change) const {
    const int w = well_;
    for (int r : model_.wells[w].nodes) {
        if (r < 1 || r >= static_cast<int>(system.wellStorageAt.size()) || fixed[r]) continue;
        if (system.wellOfNode[r] != w + 1) continue;  // a node shared with an earlier well is that well's
        bData[r - 1] += system.wellStorageAt[r] * change;
    }
}

// α q|q| + q = R, α ≥ 0: q = 2R/(1 + √(1 + 4α|R|)).
static double sandFaceRate(double R, double alpha) { return 2.0 * R / (1.0 + std::sqrt(1.0 + 4.0 * alpha * std::fabs(R))); }

// Needs j ≥ 1 and an active object, since well_ = −1 would index outside the wells.
void NonDarcySkin::addStep(const StepSystem& system, const std::vector<double>& times, int j, const double* level,
                           const std::vector<char>& fixed, double* bData, double stepLength, double currentWeight,
                           double previousWeight) {
    const int w = well_;
    std::vector<double>& drop = drops_;
    step_ = j;
    stepLength_ = stepLength;
    // The zero-weight test keeps the first step from reading drop[−1].
    levelDrop_ = currentWeight * drop[j - 1] - (previousWeight != 0.0 ? previousWeight * drop[j - 2] : 0.0);
    wellLevel_ = meanOver(w, level) - levelDrop_;
    surface_ = surfaceRate(w, times[j]);
    // Without storage q_sf = q: exact. With it, the first trial keeps the last drop.
    trial_ = storage_ == 0.0 ? scale_ * surface_ * std::fabs(surface_) : drop[j - 1];
    drop[j] = trial_;
    addDrop(system, fixed, bData, trial_ - levelDrop_);
}

bool NonDarcySkin::secondTrial(const StepSystem& system, const std::vector<char>& fixed, double* bData,
                               const double* first) {
    if (storage_ == 0.0) return false;
    // The step's balance with the sand face held at the first trial's:
    // q = q_s + C_e (p̄₁ − Δ(q) − p̃_w)/Δt.
    firstMean_ = meanOver(well_, first);
    const double R = surface_ + storage_ * (firstMean_ - wellLevel_) / stepLength_;
    // With α = 2 and R = 3, q = 6/(1 + √25) = 1, and indeed 2·1 + 1 = 3.
    const double q = sandFaceRate(R, scale_ * storage_ / stepLength_);
    second_ = scale_ * q * std::fabs(q);
    // Stopping on nearly equal trials also protects combine, which divides by their difference;
    // drops_ then keeps the first trial.
    if (!(std::fabs(second_ - trial_) > 1e-14 * (std::fabs(trial_) + 1e-300))) return false;
    addDrop(system, fixed, bData, second_ - trial_);
    return true;
}

void NonDarcySkin::combine(const StepSystem& system, const std::vector<char>& fixed, double* bData,
                           const double* first, double* pData, int nodeCount) {
    // The solution is affine in Δ: p̄(Δ) = p̄₁ + m (Δ − Δ₁), m from the two trials.
    const double m = (meanOver(well_, pData) - firstMean_) / (second_ - trial_);
    const double R = surface_ + storage_ * (firstMean_ - m * trial_ - wellLevel_) / stepLength_;
    // The clamp holds α at or above 0, as the closed-form root requires.
    const double q = sandFaceRate(R, std::max(0.0, scale_ * storage_ * (1.0 - m) / stepLength_));
    const double exact = scale_ * q * std::fabs(q);
    // Trials 1 and 3 with an exact drop of 2.5 give a share of 0.75; a share outside 0 to 1
    // extrapolates.
    const double share = (exact - trial_) / (second_ - trial_);
    for (int k = 0; k < nodeCount; ++k) pData[k] = first[k] + share * (pData[k] - first[k]);
    addDrop(system, fixed, bData, exact - second_);
    drops_[step_] = exact;
}

void NonDarcySkin::keepFirst(const StepSystem& system, const std::vector<char>& fixed, double* bData) {
    // drops_ needs no change here, as addStep already stored the first trial.
    addDrop(system, fixed, bData, trial_ - second_);
}

void NonDarcySkin::failedStep(int j) { drops_[j] = drops_[j - 1]; }

}  // namespace welltest
