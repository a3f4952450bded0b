/*
 * Checks the factors that turn a well's rates and storage into terms of the pressure system, for
 * vertical, fractured and multi-fractured wells, along with the subdomain multipliers and the unit
 * constants behind them. Expected values are written out as formulas in the test inputs, so a
 * changed constant or a lost factor shows up as a mismatch. The coefficient call also writes
 * dimensionless conductivities into the well record, so the fracture tests read the record only
 * after the call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "model/SubdomainProperties.h"
#include "model/WellCoefficients.h"
#include "support/ModelRecords.h"

using namespace welltest;
using welltest::testing::segment;
using welltest::testing::verticalWell;

namespace {

struct Terms {
    double storage = NAN;
    std::vector<double> rates;
};

// k = 10 mD, h = 20 m, μ = 2 mPa·s, B = 1.2.
Terms termsOf(WellRecord& well) {
    // NaN equals nothing, so a term the call leaves unwritten fails the comparison in the test.
    std::vector<double> storage(1, NAN);
    std::vector<std::vector<double>> rates(1, std::vector<double>(well.periodCount, NAN));
    EXPECT_TRUE(computeWellCoefficients(0, well, 10.0, 20.0, 2.0, 1.2, storage, rates));
    return {storage[0], rates[0]};
}

// Two wings run in opposite directions along x from a well at the origin; the three periods
// produce, shut in and inject.
WellRecord fracturedWell(double length1, double conductivity1, double length2, double conductivity2) {
    WellRecord w = verticalWell(0, 0, 0.1, {{10, 50}, {5, 0}, {5, -20}});
    w.type = 1;
    w.storageCoefficient = 0.5;
    w.wings = {segment(0, 0, length1, 0, length1, conductivity1), segment(0, 0, -length2, 0, length2, conductivity2)};
    return w;
}

}  // namespace

TEST(WellCoefficients, VerticalWell) {
    WellRecord w = verticalWell(0, 0, 0.1, {{10, 50}, {5, 0}, {5, -20}});
    w.storageCoefficient = 0.0;
    Terms t = termsOf(w);
    EXPECT_EQ(t.storage, 0.0);
    ASSERT_EQ(t.rates.size(), 3u);
    // 50 × 1.866 × 2 × 1.2 / 20 = 11.196; the third period gives -4.4784 in the same way.
    EXPECT_DOUBLE_EQ(t.rates[0], 50 * 1.866 * 2.0 * 1.2 / (0.1 * 20.0 * 10.0));
    EXPECT_EQ(t.rates[1], 0.0);
    EXPECT_DOUBLE_EQ(t.rates[2], -20 * 1.866 * 2.0 * 1.2 / (0.1 * 20.0 * 10.0)) << "rates keep their sign";

    // Storage and a skin of 1: storage × e, every rate ÷ e.
    w.storageCoefficient = 0.3;
    const Terms noSkin = termsOf(w);
    // 44.784 is 24 × 1.866: rates are per day while periods are in hours.
    EXPECT_DOUBLE_EQ(noSkin.storage, 44.784 * 2.0 * 0.3 / (0.1 * 20.0 * 10.0));
    w.skin = 1.0;
    const Terms skin = termsOf(w);
    EXPECT_DOUBLE_EQ(skin.storage, noSkin.storage * std::exp(1.0));
    EXPECT_DOUBLE_EQ(skin.rates[0], noSkin.rates[0] / std::exp(1.0));
    EXPECT_DOUBLE_EQ(skin.rates[2], noSkin.rates[2] / std::exp(1.0));
}

TEST(WellCoefficients, FracturedWellUsesTheFirstWingsConductivityAndTheTotalLength) {
    WellRecord w = fracturedWell(40, 2000, 60, 9000);
    const Terms t = termsOf(w);
    // Conductivity over length and permeability: 2000 / 40 / 10 = 5, and 9000 / 60 / 10 = 15 for
    // the second wing.
    EXPECT_DOUBLE_EQ(w.wings[0].dimensionlessConductivity, 2000.0 / 40 / 10);
    EXPECT_DOUBLE_EQ(w.wings[1].dimensionlessConductivity, 9000.0 / 60 / 10);
    // D is the first wing's 5, not a mean with the other's 15, while L adds both wings, 40 + 60.
    const double D = 5.0, L = 100.0;
    // The fracture constants are 44.784 and 1.866 times 2π with π cut to 3.1415926; full-precision
    // π would miss the tolerance of EXPECT_DOUBLE_EQ.
    EXPECT_DOUBLE_EQ(t.storage, 281.3861659968 * 2.0 * 0.5 / (L * 20.0 * D * 10.0));
    EXPECT_DOUBLE_EQ(t.rates[0], 50 * 11.7244235832 * 2.0 * 1.2 / (L * 20.0 * D * 10.0));
    EXPECT_EQ(t.rates[1], 0.0);
}

TEST(WellCoefficients, MultiFracturedWellUsesTheFirstFracture) {
    WellRecord w = fracturedWell(1, 1, 1, 1);
    w.type = 2;
    // 3000 / 60 / 10 = 5 and 60 + 40 = 100, so D and L match the winged well above.
    w.fractures = {segment(0, -30, 0, 30, 60, 3000), segment(10, -20, 10, 20, 40, 800)};
    const Terms t = termsOf(w);
    EXPECT_DOUBLE_EQ(w.fractures[0].dimensionlessConductivity, 5.0);
    EXPECT_DOUBLE_EQ(w.fractures[1].dimensionlessConductivity, 2.0);
    // Had the wings been processed, each would hold 1 / 1 / 10 = 0.1.
    EXPECT_EQ(w.wings[0].dimensionlessConductivity, 0.0) << "wings of a type-2 well are left alone";
    EXPECT_DOUBLE_EQ(t.rates[0], 50 * 11.7244235832 * 2.0 * 1.2 / (100.0 * 20.0 * 5.0 * 10.0));

    // Without a fracture there is nothing to produce through.
    w.fractures.clear();
    // The -1 marks the storage entry as untouched: a refused well must leave it as it was.
    std::vector<double> storage(1, -1);
    std::vector<std::vector<double>> rates(1, std::vector<double>(3, -1));
    EXPECT_FALSE(computeWellCoefficients(0, w, 10, 20, 2, 1.2, storage, rates));
    EXPECT_EQ(storage[0], -1);
}

TEST(SubdomainProperties, MainReservoirThenZonesThenBarriers) {
    std::vector<ZoneRecord> zones(3);
    zones[0] = {0.5, 2.0, true};
    zones[1] = {7.0, 9.0, false};  // behaves like the main reservoir
    zones[2] = {3.0, 0.25, true};
    // Index 0 is the main reservoir, 1 to 3 the zones and 4 to 5 the barriers. The zone flagged
    // false keeps its slot with multipliers of 1, so later indices do not shift.
    const SubdomainProperties p = buildSubdomainProperties(zones, 2);
    EXPECT_EQ(p.permeabilityMultipliers, (std::vector<double>{1.0, 0.5, 1.0, 3.0, 0.000001, 0.000001}));
    EXPECT_EQ(p.storageMultipliers, (std::vector<double>{1.0, 2.0, 1.0, 0.25, 1.0, 1.0}));
    EXPECT_EQ(buildSubdomainProperties({}, 0).permeabilityMultipliers, (std::vector<double>{1.0}));
}

TEST(WellCoefficients, ExactConstantsFollowFromTheUnitsAndEachOther) {
    const UnitConstantValues& x = kExactUnitConstants;
    // a = 10⁻⁹ / (86400 s · 1 mD · 2π), 1 mD = 10⁻¹⁰/101325 m².
    EXPECT_NEAR(x.radialFlow, 1e-9 / (86400.0 * (1e-10 / 101325.0) * 2.0 * std::numbers::pi), 1e-12);
    EXPECT_NEAR(x.radialFlow, 1.8664785, 1e-7);
    // The well's storage and the reservoir's agree: b = 2π · 24 a.
    EXPECT_NEAR(x.storage, 24.0 * x.radialFlow, 1e-12);
    EXPECT_NEAR(x.diffusivity, 2.0 * std::numbers::pi * x.storage, 1e-10);
    // 0.101325 MPa and 293.15 K are one atmosphere and 20 °C.
    EXPECT_NEAR(x.gasRadialFlow, x.radialFlow * 2.0 * 0.101325 / 293.15, 1e-15);
    EXPECT_NEAR(x.radialFlowFracture, 2.0 * std::numbers::pi * x.radialFlow, 1e-12);
    EXPECT_NEAR(x.storageFracture, 2.0 * std::numbers::pi * x.storage, 1e-10);
    EXPECT_NEAR(x.gasRadialFlowFracture, 2.0 * std::numbers::pi * x.gasRadialFlow, 1e-15);
    // The stored decimals are what they round: 0.0013 is the one far off.
    const UnitConstantValues& s = kStoredUnitConstants;
    // 1.866 / 1.8664785 is about 0.99974, just inside the tolerance.
    EXPECT_NEAR(s.radialFlow / x.radialFlow, 1.0, 3e-4);
    EXPECT_NEAR(s.diffusivity / x.diffusivity, 1.0, 1e-5);
    EXPECT_NEAR(s.gasRadialFlow / x.gasRadialFlow, 1.0075, 1e-4);

    // The terms take the set they are given; the default is the stored one.
    WellRecord w = verticalWell(0, 0, 0.1, {{10, 50}});
    w.storageCoefficient = 0.3;
    std::vector<double> storage(1);
    std::vector<std::vector<double>> rates(1, std::vector<double>(1));
    // The last argument selects the exact set; termsOf omits it and so gets the stored decimals.
    ASSERT_TRUE(computeWellCoefficients(0, w, 10.0, 20.0, 2.0, 1.2, storage, rates, {}, x));
    EXPECT_DOUBLE_EQ(rates[0][0], 50 * x.radialFlow * 2.0 * 1.2 / (0.1 * 20.0 * 10.0));
    EXPECT_DOUBLE_EQ(storage[0], x.storage * 2.0 * 0.3 / (0.1 * 20.0 * 10.0));
    ReservoirParams res;
    res.permeability = 20, res.viscosity = 2, res.porosity = 0.1, res.totalCompressibility = 1e-3;
    // 20 / 0.056292, about 355.29, with the stored 281.46.
    EXPECT_DOUBLE_EQ(reservoirDiffusivity(res), 20 / (281.46 * 2 * 0.1 * 1e-3));
    EXPECT_DOUBLE_EQ(reservoirDiffusivity(res, x), 20 / (x.diffusivity * 2 * 0.1 * 1e-3));
}
