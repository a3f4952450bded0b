// The program's default settings against the analytical solutions, one
// test per family of the validation page's cases (validation/
// ValidationCases): |Δp| and the derivative (relative to the larger of itself
// and the radial plateau) within each family's targets in every decade from
// 0.01 h: 0.1 % and 0.5 % for the single vertical wells, whose log-polar
// triangles and exact constants leave no bias (it was −0.25 %, with 0.3 %
// and 1 % held); 0.3 % and 1 % for the others.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "validation/ValidationCases.h"

using namespace welltest::validation;

namespace {

struct Targets {
    double change = 0.003, derivative = 0.01;
};
constexpr Targets kRadialTargets{0.001, 0.005};

void expectFamilyWithinTargets(const std::string& family, Targets targets = {}) {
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
            EXPECT_LT(e.change, targets.change) << c.name << " from " << kWindows[w] << " h";
            EXPECT_LT(e.derivative, targets.derivative) << c.name << " from " << kWindows[w] << " h";
        }
        EXPECT_GE(compared, 5) << c.name;
    }
    EXPECT_GT(run, 0) << "no case of " << family;
}

}  // namespace

TEST(DefaultAccuracy, CylindricalSource) { expectFamilyWithinTargets("cylindrical source", kRadialTargets); }
TEST(DefaultAccuracy, StorageAndSkin) { expectFamilyWithinTargets("storage and skin", kRadialTargets); }
TEST(DefaultAccuracy, ClosedAndConstantPressureCircles) { expectFamilyWithinTargets("bounded circle", kRadialTargets); }
TEST(DefaultAccuracy, SealingFaultAsLineAsStripAndAsBoundaryEdge) { expectFamilyWithinTargets("sealing fault"); }
TEST(DefaultAccuracy, ObservationWell) { expectFamilyWithinTargets("interference"); }
TEST(DefaultAccuracy, InfiniteConductivityFracture) { expectFamilyWithinTargets("fracture"); }
TEST(DefaultAccuracy, MultiFracturedWellRadialPlateau) { expectFamilyWithinTargets("multi-fractured well"); }
TEST(DefaultAccuracy, DoublePorosityPseudoSteady) { expectFamilyWithinTargets("double porosity"); }
TEST(DefaultAccuracy, DoublePorosityTransientMatrix) { expectFamilyWithinTargets("transient matrix"); }
TEST(DefaultAccuracy, ChangingStorage) { expectFamilyWithinTargets("changing storage"); }
