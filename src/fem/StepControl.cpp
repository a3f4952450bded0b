/*
 * Estimates a time step's error and turns it into the next step's length. The error relative to
 * the tolerance moves an integer level along a ladder of lengths, and the level's length is then
 * shortened where needed to land on an end time. Separate weights interpolate values at times
 * inside a step.
 */
#include "fem/StepControl.h"

#include <algorithm>
#include <cmath>

namespace welltest {

namespace {
constexpr int kLowestLevel = -10;  // h₀/32
}

// Needs tOlder < tBefore < tn < t, since their differences are divisors. With equal steps the
// weights are 1, -3 and 3, and share is (2/9) / (2/9 + 1) = 2/11.
double stepErrorEstimate(double t, double tn, double tBefore, double tOlder, const double* p, const double* pn,
                         const double* pBefore, const double* pOlder, int count, double scale) {
    const double h = t - tn, h1 = tn - tBefore, h2 = tBefore - tOlder;
    const double w = h / h1;
    const double c = (1.0 + w) * (1.0 + w) / (6.0 * w * (1.0 + 2.0 * w)) * h * h * h;
    const double predictorReach = h * (h + h1) * (h + h1 + h2) / 6.0;
    const double share = c / (c + predictorReach);
    // Lagrange weights of the quadratic through tOlder, tBefore, tn at t.
    const double lOlder = (t - tBefore) * (t - tn) / ((tOlder - tBefore) * (tOlder - tn));
    const double lBefore = (t - tOlder) * (t - tn) / ((tBefore - tOlder) * (tBefore - tn));
    const double lN = (t - tOlder) * (t - tBefore) / ((tn - tOlder) * (tn - tBefore));
    double largest = 0.0;
    for (int k = 0; k < count; ++k) {
        const double predicted = lN * pn[k] + lBefore * pBefore[k] + lOlder * pOlder[k];
        largest = std::max(largest, std::fabs(p[k] - predicted));
    }
    // Without a positive scale the result is 0, which nextStepLevel answers with one level up.
    if (!(scale > 0.0)) return 0.0;
    return share * largest / scale;
}

NodeWeights nodeWeights(double at, double tOlder, double tBefore, double t, bool quadratic) {
    NodeWeights w;
    if (at == t) return w;
    if (!quadratic) {
        w.end = (at - tBefore) / (t - tBefore);
        w.before = 1.0 - w.end;
        return w;
    }
    // Levels at 0, 1 and 2 with at = 1.5 give -0.125, 0.75 and 0.375, which sum to 1.
    w.older = (at - tBefore) * (at - t) / ((tOlder - tBefore) * (tOlder - t));
    w.before = (at - tOlder) * (at - t) / ((tBefore - tOlder) * (tBefore - t));
    w.end = (at - tOlder) * (at - tBefore) / ((t - tOlder) * (t - tBefore));
    return w;
}

int nextStepLevel(int level, double errorRatio) {
    if (!(errorRatio > 0.0) || !std::isfinite(errorRatio)) return level + 1;
    const double grow = kStepSafety * std::cbrt(1.0 / errorRatio);
    // floor rounds towards shorter steps: an errorRatio of 1 gives grow 0.9 and change -1, a ratio
    // of 8 gives 0.45 and -3.
    const int change = static_cast<int>(std::floor(std::log(grow) / std::log(kStepLevelRatio)));
    return std::max(kLowestLevel, std::min(level + 1, level + change));
}

double stepLevelLength(double baseLength, int level) {
    // Exact powers of two for even levels, so that every period's ladder
    // repeats the same lengths.
    const double half = std::ldexp(baseLength, level >= 0 ? level / 2 : -((1 - level) / 2));
    // Odd levels were halved to the power of two below, so level -3 is baseLength / 4 * √2.
    return (level % 2 == 0) ? half : half * kStepLevelRatio;
}

double stepTowards(double t, double length, double end) {
    if (t + length >= end) return end - t;
    // With 10 left, a length of 6 becomes 5, while 4 stays 4.
    if (t + 2.0 * length > end) return 0.5 * (end - t);
    return length;
}

}  // namespace welltest
