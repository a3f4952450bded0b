// Study designs: the Latin hypercube is reproducible for a seed and puts
// exactly one sample in each equally probable stratum of every parameter,
// whatever its distribution; grids and one-at-a-time designs list their
// cases in a fixed order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "study/Distribution.h"
#include "study/StudyDesign.h"

using namespace welltest::app;

namespace {

// Distribution functions written from their textbook forms, independent of
// the quantile functions under test.
double phi(double z) { return 0.5 * std::erfc(-z / std::numbers::sqrt2); }

// Rescales a distribution function f to what remains between two bounds, so the lower bound maps
// to 0 and the upper to 1. For the normal law below with mean 20 and sd 10, cut at 5 and 40, x =
// 20 has f = 0.5 and becomes (0.5 - 0.0668) / (0.9772 - 0.0668), about 0.476.
double truncated(double f, double fLow, double fHigh) { return (f - fLow) / (fHigh - fLow); }

// cdf is a plain function pointer, so the lambdas in the table must capture nothing; they read
// their parameters from the Distribution passed in.
struct Law {
    const char* name;
    Distribution d;
    double (*cdf)(const Distribution&, double);
};

// The initialisers are positional: kind, low, high, mean, sd, median, sigma, mode. Later fields
// are reached by filling the earlier ones, which the law at hand ignores. A test below picks laws
// 0 and 4 by index, so reordering the table changes what it checks.
const Law kLaws[] = {
    {"uniform", {DistributionKind::uniform, 2.0, 5.0},
     [](const Distribution& d, double x) { return (x - d.low) / (d.high - d.low); }},
    {"log-uniform", {DistributionKind::logUniform, 1.0, 1000.0},
     [](const Distribution& d, double x) { return std::log(x / d.low) / std::log(d.high / d.low); }},
    {"normal, truncated", {DistributionKind::normal, 5.0, 40.0, 20.0, 10.0},
     [](const Distribution& d, double x) {
         return truncated(phi((x - d.mean) / d.sd), phi((d.low - d.mean) / d.sd), phi((d.high - d.mean) / d.sd));
     }},
    {"normal, far upper tail", {DistributionKind::normal, 3.0, INFINITY, 0.0, 1.0},
     [](const Distribution&, double x) { return 1.0 - 0.5 * std::erfc(x / std::numbers::sqrt2) / (0.5 * std::erfc(3.0 / std::numbers::sqrt2)); }},
    {"lognormal", {DistributionKind::logNormal, -INFINITY, INFINITY, 0, 1, 20.0, 0.8},
     [](const Distribution& d, double x) { return phi(std::log(x / d.median) / d.sigma); }},
    {"triangular", {DistributionKind::triangular, 0.1, 0.4, 0, 1, 1, 1, 0.15},
     [](const Distribution& d, double x) {
         // The two parabolas meet at the mode: for 0.1, 0.15 and 0.4 both give 1/6 there.
         if (x <= d.mode) return (x - d.low) * (x - d.low) / ((d.high - d.low) * (d.mode - d.low));
         return 1.0 - (d.high - x) * (d.high - x) / ((d.high - d.low) * (d.high - d.mode));
     }},
};

std::vector<StudyParameter> parametersOf(std::initializer_list<Law> laws) {
    std::vector<StudyParameter> ps;
    for (const Law& l : laws) {
        StudyParameter p;
        p.name = l.name;
        p.distribution = l.d;
        ps.push_back(p);
    }
    return ps;
}

}  // namespace

// Each sample goes back through its law's distribution function, which turns equally probable
// strata into equal intervals of width 1/n whatever the law.
TEST(StudyDesign, LatinHypercubeHasOneSampleInEveryStratumOfEveryDistribution) {
    const int n = 37;
    std::vector<StudyParameter> parameters;
    for (const Law& l : kLaws) parameters.push_back(parametersOf({l})[0]);
    StudyParameter levels;  // four values drawn with equal shares
    levels.name = "levels";
    levels.levels = {1, 2, 3, 4};
    parameters.push_back(levels);

    StudyDesign design{DesignKind::latinHypercube, n, 2024};
    const std::vector<StudyCase> cases = designCases(parameters, design);
    ASSERT_EQ(cases.size(), static_cast<std::size_t>(n));
    // The index j serves both the law and the case's value, so the parameters must be in table
    // order; the levels, added last, are checked separately below.
    for (std::size_t j = 0; j < std::size(kLaws); ++j) {
        std::vector<int> strata;
        for (const StudyCase& c : cases) {
            const double x = c.values[j];
            EXPECT_GE(x, kLaws[j].d.low) << kLaws[j].name;
            EXPECT_LE(x, kLaws[j].d.high) << kLaws[j].name;
            // For the uniform law on 2 to 5, x = 3 gives 1/3 * 37 = 12.33, hence stratum 12.
            strata.push_back(static_cast<int>(std::floor(kLaws[j].cdf(kLaws[j].d, x) * n)));
        }
        std::sort(strata.begin(), strata.end());
        // With n samples, sorted strata equal to 0 … n-1 rule out an empty stratum and a doubled
        // one alike.
        for (int k = 0; k < n; ++k) ASSERT_EQ(strata[k], k) << kLaws[j].name << ": stratum " << k;
    }
    // 37 draws among 4 levels: each level 9 or 10 times.
    std::vector<int> counts(5, 0);
    // The level values 1 to 4 index the counts directly, so slot 0 stays unused.
    for (const StudyCase& c : cases) ++counts[static_cast<int>(c.values.back())];
    for (int v = 1; v <= 4; ++v) EXPECT_TRUE(counts[v] == 9 || counts[v] == 10) << v << ": " << counts[v];
}

TEST(StudyDesign, LatinHypercubeIsReproducibleForASeedAndEachParameterIndependentOfTheNext) {
    const std::vector<StudyParameter> two = parametersOf({kLaws[0], kLaws[4]});
    const std::vector<StudyParameter> one = parametersOf({kLaws[0]});
    const auto cases = [](const std::vector<StudyParameter>& ps, std::uint64_t seed) {
        return designCases(ps, {DesignKind::latinHypercube, 12, seed});
    };
    // b repeats a, c changes only the seed, and d keeps the seed but drops the second parameter.
    const auto a = cases(two, 7), b = cases(two, 7), c = cases(two, 8), d = cases(one, 7);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(a[i].values, b[i].values);
        EXPECT_EQ(a[i].values[0], d[i].values[0]) << "a parameter's samples do not depend on those after it";
    }
    // Single coincidences are tolerated; only a first parameter equal in all 12 cases fails.
    int same = 0;
    for (int i = 0; i < 12; ++i) same += a[i].values[0] == c[i].values[0];
    EXPECT_LT(same, 12) << "another seed draws other samples";
}

TEST(StudyDesign, NormalQuantileToFullPrecision) {
    struct Known {
        double p, z;
    };
    // The tolerance is absolute up to |z| = 1 and relative beyond, as a fixed 1e-14 would be finer
    // than double spacing near z = -37.
    for (const Known& k : {Known{0.5, 0.0}, Known{0.975, 1.959963984540054}, Known{0.9, 1.2815515655446004},
                           Known{0.001, -3.090232306167813}, Known{1e-10, -6.361340902404056},
                           Known{1e-300, -37.0470962993612}})
        EXPECT_NEAR(normalQuantile(k.p), k.z, 1e-14 * std::max(1.0, std::fabs(k.z))) << k.p;
    // Dividing by p makes this a relative check, so errors in the far lower tail are not hidden by
    // the smallness of p.
    for (double p = 1e-12; p < 0.5; p *= 1.7) EXPECT_NEAR(normalCdf(normalQuantile(p)) / p, 1.0, 1e-13) << p;
}

TEST(StudyDesign, GridAndOneAtATimeCases) {
    StudyParameter k, s, c;
    k.name = "k", k.base = 20, k.levels = {10, 20, 40};
    s.name = "skin", s.base = 0, s.levels = {-1, 3};
    c.name = "storage", c.base = 0.05, c.distribution = Distribution{DistributionKind::uniform, 0.0, 0.1};

    // The last parameter varies fastest, and case numbers start at 1.
    const std::vector<StudyCase> grid = designCases({k, s}, {DesignKind::grid});
    const std::vector<std::vector<double>> expected = {{10, -1}, {10, 3}, {20, -1}, {20, 3}, {40, -1}, {40, 3}};
    ASSERT_EQ(grid.size(), expected.size());
    for (std::size_t i = 0; i < grid.size(); ++i) {
        EXPECT_EQ(grid[i].number, static_cast<int>(i) + 1);
        EXPECT_EQ(grid[i].values, expected[i]);
    }
    EXPECT_THROW(designCases({k, c}, {DesignKind::grid}), std::exception) << "a distribution has no levels to combine";

    // The base, then k at 10 and 40 (20 is the base), skin at -1 and 3,
    // storage at its 10th and 90th percentiles.
    const std::vector<StudyCase> oat = designCases({k, s, c}, {DesignKind::oneAtATime});
    // The first number is the index of the parameter varied, -1 for the base case. The skin keeps
    // both its levels because its base, 0, is not one of them.
    const std::vector<std::pair<int, std::vector<double>>> varied = {
        {-1, {20, 0, 0.05}}, {0, {10, 0, 0.05}},  {0, {40, 0, 0.05}},  {1, {20, -1, 0.05}},
        {1, {20, 3, 0.05}},  {2, {20, 0, 0.01}}, {2, {20, 0, 0.09}}};
    ASSERT_EQ(oat.size(), varied.size());
    for (std::size_t i = 0; i < oat.size(); ++i) {
        EXPECT_EQ(oat[i].varied, varied[i].first) << i;
        // The percentiles are computed, so values are compared within rounding rather than
        // exactly.
        for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(oat[i].values[j], varied[i].second[j], 1e-15) << i << "," << j;
    }
}
