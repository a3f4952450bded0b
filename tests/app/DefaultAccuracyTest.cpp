// The program's default settings against the analytical solutions, one
// test per family of the validation page's cases (validation/
// ValidationCases): |Δp| within 0.3 % and the derivative within 1 % (of
// the larger of itself and the radial plateau) in every decade from 0.01 h.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "validation/ValidationCases.h"

using namespace welltest::validation;

namespace {

constexpr double kChangeTolerance = 0.003;
constexpr double kDerivativeTolerance = 0.01;

void expectFamilyWithinTargets(const std::string& family) {
    int run = 0;
    for (const Case& c : cases()) {
        if (c.family != family) continue;
        ++run;
        const Outcome o = runCase(c, std::nullopt);
        ASSERT_TRUE(o.failure.empty()) << c.name << ": " << o.failure;
        int compared = 0;
        for (std::size_t w = 0; w < o.windows.size(); ++w) {
            const Errors& e = o.windows[w];
            compared += e.compared;
            if (e.compared == 0) continue;
            std::printf("[ %s, from %g h ] Δp %.2f %%, derivative %.2f %%\n", c.name.c_str(), kWindows[w],
                        100.0 * e.change, 100.0 * e.derivative);
            EXPECT_LT(e.change, kChangeTolerance) << c.name << " from " << kWindows[w] << " h";
            EXPECT_LT(e.derivative, kDerivativeTolerance) << c.name << " from " << kWindows[w] << " h";
        }
        EXPECT_GE(compared, 5) << c.name;
    }
    EXPECT_GT(run, 0) << "no case of " << family;
}

}  // namespace

TEST(DefaultAccuracy, CylindricalSource) { expectFamilyWithinTargets("cylindrical source"); }
TEST(DefaultAccuracy, StorageAndSkin) { expectFamilyWithinTargets("storage and skin"); }
TEST(DefaultAccuracy, ClosedAndConstantPressureCircles) { expectFamilyWithinTargets("bounded circle"); }
TEST(DefaultAccuracy, SealingFaultAsBarrierAndAsBoundaryEdge) { expectFamilyWithinTargets("sealing fault"); }
TEST(DefaultAccuracy, ObservationWell) { expectFamilyWithinTargets("interference"); }
TEST(DefaultAccuracy, InfiniteConductivityFracture) { expectFamilyWithinTargets("fracture"); }
TEST(DefaultAccuracy, MultiFracturedWellRadialPlateau) { expectFamilyWithinTargets("multi-fractured well"); }
TEST(DefaultAccuracy, DoublePorosityPseudoSteady) { expectFamilyWithinTargets("double porosity"); }
TEST(DefaultAccuracy, DoublePorosityTransientMatrix) { expectFamilyWithinTargets("transient matrix"); }
TEST(DefaultAccuracy, ChangingStorage) { expectFamilyWithinTargets("changing storage"); }
