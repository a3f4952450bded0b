#include "fem/FactorWindow.h"

#include "fem/StepScheme.h"

namespace welltest {

bool FactorWindow::serves(double stepLength) const {
    if (!(length > 0.0) || !(stepLength > 0.0)) return false;
    const double ratio = stepLength / length;
    return ratio <= kLargestRatio && ratio >= 1.0 / kLargestRatio;
}

int FactorWindow::targetStep(TimeScheme scheme, const std::vector<WellRecord>& wells, int wellCount,
                             const std::vector<double>& timeTable, int timeNodeCount, int j) const {
    // Half the far side ahead: the steps before the target take more
    // iterations than those after it at the same distance. Measured, half
    // against three quarters: 8 factorisations and 829 iterations for 199
    // steps at 20000 nodes against 8 and 853; on the 50000-node whole run
    // 19 and 1589 against 17 and 1676 (the whole far side: 19 and 1721).
    const int reach = j + farSide / 2;
    int step = j;
    while (step + 1 < timeNodeCount && step + 1 <= reach &&
           !ratesChangeBetween(wells, wellCount, timeTable[step], timeTable[step + 1]) &&
           smoothStepLength(scheme, timeTable, step + 1) >= smoothStepLength(scheme, timeTable, step))
        ++step;
    return step;
}

bool FactorWindow::record(int factorisations, int iterations, int j, int target, double targetLength,
                          double stepLength, bool rateChange) {
    if (factorisations == 0) {
        ++served;
        // Before the factor's own step the iterations fall from step to step.
        return served > ahead && iterations > refactoriseAfter;
    }
    // A factor that stopped serving before the step it was made for was
    // made too far ahead: the steps it did serve are what is known.
    if (served > 0 && !rateChange) farSide = served > ahead ? served - ahead : served;
    served = 1;
    // A second factorisation is of the step's own system.
    ahead = factorisations == 1 ? target - j : 0;
    length = factorisations == 1 ? targetLength : stepLength;
    return false;  // a step with a new factor is at its start
}

double smoothStepLength(TimeScheme scheme, const std::vector<double>& timeTable, int j) {
    const double dt = timeTable[j] - timeTable[j - 1];
    return chooseStepScheme(scheme, dt, j >= 2 ? timeTable[j - 1] - timeTable[j - 2] : 0.0, false).effectiveDt;
}

}  // namespace welltest
