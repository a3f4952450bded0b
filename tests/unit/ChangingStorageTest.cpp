// Changing wellbore storage through the library's entry: the fast solve
// equals the exact one for both forms and time schemes (the redistribution
// only moves known terms to the right-hand side), the redistribution pulls a
// drawdown down and pushes a build-up up by at most C_φ, and records out of
// range are refused before anything is computed. The response itself is
// checked against the Laplace-space solution on whole runs of the program
// (DefaultAccuracy.ChangingStorage).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <welltest/welltest.h>

#include "support/CircleWellEntry.h"
#include "support/EngineCase.h"
#include "support/ModelRecords.h"
#include "support/TestGeometries.h"

using namespace welltest;
using namespace welltest::testing;
using namespace welltest::testgeometry;

namespace {

// The well in a closed circle.
EntryRun runWith(const std::vector<ChangingStorage>& wells, LinearSolver solver, TimeScheme scheme) {
    SolverOptions options;
    options.solver = solver;
    options.timeScheme = scheme;
    options.changingStorage.wells = wells.empty() ? nullptr : wells.data();
    options.changingStorage.count = static_cast<int>(wells.size());
    return runCircleWellEntry(1, options);
}

}  // namespace

TEST(ChangingStorage, FastSolveEqualsTheExactSolveAndTheRedistributionHasItsSign) {
    constexpr double kRedistribution = 0.2;  // MPa
    for (TimeScheme scheme : {TimeScheme::backwardEuler, TimeScheme::bdf2}) {
        const EntryRun constant = runWith({}, LinearSolver::exactLU, scheme);
        for (StorageChange form : {StorageChange::exponential, StorageChange::errorFunction}) {
            const std::string what = std::string(form == StorageChange::exponential ? "exponential" : "error function") +
                                     (scheme == TimeScheme::bdf2 ? ", BDF2" : ", backward Euler");
            const std::vector<ChangingStorage> wells = {{form, kRedistribution, 0.05}};
            const EntryRun exact = runWith(wells, LinearSolver::exactLU, scheme);
            const EntryRun fast = runWith(wells, LinearSolver::cholesky, scheme);
            EXPECT_EQ(fast.output, "singlePhaseSolverNgMesh\n") << what;
            EXPECT_EQ(fast.report.solverUsed, LinearSolver::cholesky) << what;
            ASSERT_EQ(exact.history.size(), constant.history.size()) << what;
            ASSERT_EQ(fast.history.size(), exact.history.size()) << what;
            double worst = 0.0, lowestDrawdown = 0.0, highestBuildUp = 0.0;
            for (std::size_t j = 0; j < exact.history.size(); ++j) {
                worst = std::max(worst, std::fabs(fast.history[j].y / exact.history[j].y - 1.0));
                const double shift = exact.history[j].y - constant.history[j].y;
                if (exact.history[j].x <= 10.0) lowestDrawdown = std::min(lowestDrawdown, shift);
                else highestBuildUp = std::max(highestBuildUp, shift);
            }
            EXPECT_LE(worst, 1e-10) << what;
            // Below the constant-storage drawdown, above its build-up, never
            // by more than the redistribution pressure.
            EXPECT_LT(lowestDrawdown, -0.05 * kRedistribution) << what;
            EXPECT_GT(lowestDrawdown, -kRedistribution) << what;
            EXPECT_GT(highestBuildUp, 0.02 * kRedistribution) << what;
            EXPECT_LT(highestBuildUp, kRedistribution) << what;
        }
    }
}

TEST(ChangingStorage, RecordsOutOfRangeAreRefusedBeforeAnythingIsComputed) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        ChangingStorage change;
        const char* why;
    } cases[] = {
        {{StorageChange::exponential, -0.1, 1.0}, "the redistribution pressure must be a number of at least 0"},
        {{StorageChange::errorFunction, nan, 1.0}, "the redistribution pressure must be a number of at least 0"},
        {{StorageChange::exponential, 0.1, 0.0}, "the redistribution time must be positive"},
        {{static_cast<StorageChange>(5), 0.1, 1.0}, "the form must be none, exponential or errorFunction"},
    };
    for (const auto& k : cases) {
        const EntryRun r = runWith({k.change}, LinearSolver::cholesky, TimeScheme::backwardEuler);
        EXPECT_EQ(r.output, std::string("singlePhaseSolverNgMesh\nwelltest: changing storage of well 1: ") + k.why + "\n");
        EXPECT_EQ(r.timeNodeCount, 0) << k.why;
        EXPECT_TRUE(r.history.empty()) << k.why;
    }
}
