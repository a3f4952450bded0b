/*
 * Decides per step between backward Euler and BDF2, and finds rate changes between two times by
 * comparing flow periods.
 */
#include "fem/StepScheme.h"

#include <algorithm>

#include "fem/ElementAssembly.h"

namespace welltest {

StepScheme chooseStepScheme(TimeScheme scheme, double dt, double previousDt, bool restart) {
    StepScheme s;
    s.effectiveDt = dt;
    if (scheme != TimeScheme::bdf2 || restart || !(previousDt > 0.0)) return s;
    const double w = dt / previousDt;
    if (!(w <= kMaxBdf2StepRatio)) return s;
    // Equal steps (w = 1) give alpha0 1.5, weights 4/3 and 1/3, and an effective step of 2/3 dt;
    // the weights differ by 1 whatever w is.
    s.secondOrder = true;
    s.ratio = w;
    s.alpha0 = (1.0 + 2.0 * w) / (1.0 + w);
    s.currentWeight = (1.0 + w) * (1.0 + w) / (1.0 + 2.0 * w);
    s.previousWeight = w * w / (1.0 + 2.0 * w);
    s.effectiveDt = dt / s.alpha0;
    return s;
}

bool ratesChangeBetween(const std::vector<WellRecord>& wells, int wellCount, double tBefore, double t) {
    const int count = std::min<int>(wellCount, static_cast<int>(wells.size()));
    for (int w = 0; w < count; ++w)
        if (findActivePeriod(wells[w], tBefore) != findActivePeriod(wells[w], t)) return true;
    return false;
}

}  // namespace welltest
