/*
 * Holds the fast inverse lookup, pseudo-pressure back to pressure, to the answers of the plain
 * table scan. A table, real or contrived, is turned into a lookup, and both routes are then asked
 * the same probe values, which are drawn from the table's own entries. The contrived tables cover
 * uneven spacing and orders that do not strictly increase. The last test converts a whole history
 * matrix in place and compares it with scans of a copy taken beforehand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "gas/PseudoPressure.h"
#include "gas/PseudoPressureHistory.h"
#include "gas/PseudoPressureLookup.h"
#include "support/GasCompositions.h"

using namespace welltest;

namespace {

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The table runs from 0 to 30 MPa. The gas properties written into r are dropped with it.
PseudoPressureTable sourGasTable() {
    ReservoirParams r;
    r.initialPressure = 30;
    PseudoPressureTable table;
    gasPseudoPressureTable(welltest::test::sourGas(), r, 30, 90, table);
    return table;
}

// Probe values for a table: every entry, its neighbours in floating point,
// interval midpoints, the ends and beyond, the non-finite values.
std::vector<double> probesFor(const PseudoPressureTable& table) {
    std::vector<double> probes = {0.0, -0.0, -1.0, 1e-300, -1e-300, kNan, kInf, -kInf,
                                  std::numeric_limits<double>::denorm_min()};
    for (int k = 0; k < kPseudoPressureTableSize; ++k) {
        const double m = table.pseudoPressure[k];
        probes.push_back(m);
        // One floating-point step either side of an entry is where a choice of the wrong interval
        // would show. For an infinite entry the upper neighbour is infinity again and the lower
        // one the largest finite double.
        probes.push_back(std::nextafter(m, -kInf));
        probes.push_back(std::nextafter(m, kInf));
        if (k > 0) probes.push_back(0.5 * (m + table.pseudoPressure[k - 1]));
    }
    const double top = table.pseudoPressure[kPseudoPressureTableSize - 1];
    // Evenly spread probes that overshoot a positive top at the end: i = 996 gives about 0.999996
    // of the top, i = 997 gives 1.001. With an infinite top, i = 0 gives infinity times zero,
    // another NaN.
    for (int i = 0; i <= 997; ++i) probes.push_back(top * (i / 997.0) * 1.001);
    return probes;
}

// A failed ASSERT leaves this helper but not its caller, so one bad table does not keep the next
// from being tried.
void expectSameAsScan(const PseudoPressureTable& table, const char* what) {
    const PseudoPressureLookup lookup = makePseudoPressureLookup(table);
    for (double value : probesFor(table)) {
        const double scan = pressureFromPseudoTable(value, table);
        const double fast = lookupPressure(lookup, value);
        // Bit for bit, NaN results included.
        if (std::isnan(scan)) {
            ASSERT_TRUE(std::isnan(fast)) << what << ", value " << value;
        } else {
            ASSERT_EQ(fast, scan) << what << ", value " << value;
        }
    }
}

}  // namespace

TEST(PseudoPressureLookup, AnswersAsTheScanOnAGasTable) {
    const PseudoPressureTable table = sourGasTable();
    EXPECT_TRUE(makePseudoPressureLookup(table).strictlyIncreasing);
    expectSameAsScan(table, "sour gas to 30 MPa");
}

TEST(PseudoPressureLookup, AnswersAsTheScanOnIrregularIncreasingTables) {
    // Strictly increasing, but far from the gas tables' even spread: most
    // entries crowd into a few buckets, the start is negative, the top is
    // infinite (no bucket index).
    struct Case { const char* what; double (*entry)(int k); };
    // The exponential runs from 1 to about 7e10, so zero lies below its first entry. The cubic
    // runs from -5e8 to 5e8 and changes sign between k = 793 and 794.
    const Case cases[] = {
        {"exponential", [](int k) { return std::exp(k / 40.0); }},
        {"cubic from a negative start", [](int k) { return double(k) * k * k - 5e8; }},
        {"one huge last step", [](int k) { return k < 1000 ? k * 1e-3 : 1e12; }},
        {"subnormal steps", [](int k) { return k * std::numeric_limits<double>::denorm_min(); }},
        {"an infinite top", [](int k) { return k < 1000 ? double(k) : kInf; }},
    };
    for (const Case& c : cases) {
        PseudoPressureTable table;
        for (int k = 0; k < kPseudoPressureTableSize; ++k) {
            table.pressure[k] = 0.03 * k;
            table.pseudoPressure[k] = c.entry(k);
        }
        ASSERT_TRUE(makePseudoPressureLookup(table).strictlyIncreasing) << c.what;
        expectSameAsScan(table, c.what);
    }
}

TEST(PseudoPressureLookup, AnswersAsTheScanOnTablesThatDoNotStrictlyIncrease) {
    const PseudoPressureTable gas = sourGasTable();
    struct Case {
        const char* what;
        PseudoPressureTable table;
    };
    std::vector<Case> cases;
    {
        Case c{"a flat stretch", gas};
        // Entry 451 keeps its gas value, so the table rises again after 50 intervals of zero
        // width.
        for (int k = 400; k <= 450; ++k) c.table.pseudoPressure[k] = gas.pseudoPressure[400];
        cases.push_back(c);
    }
    {
        // Rises and falls back: a value can lie in several intervals, and the
        // scan's choice, the topmost, is the answer.
        Case c{"rising then falling", gas};
        // Mirrors the lower half: entry 501 repeats entry 499, and entry 1000 repeats entry 0.
        for (int k = 501; k < kPseudoPressureTableSize; ++k)
            c.table.pseudoPressure[k] = gas.pseudoPressure[1000 - k];
        cases.push_back(c);
    }
    {
        Case c{"a not-a-number entry", gas};
        // Comparisons with NaN are false, so a check that looks for next <= previous would pass
        // this table as increasing.
        c.table.pseudoPressure[700] = kNan;
        cases.push_back(c);
    }
    {
        Case c{"the empty range", PseudoPressureTable{}};
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        EXPECT_FALSE(makePseudoPressureLookup(c.table).strictlyIncreasing) << c.what;
        expectSameAsScan(c.table, c.what);
    }
}

TEST(PseudoPressureHistory, ConvertsTheComputedRowsAndNodesAndCountsWhatFallsOffTheTable) {
    const PseudoPressureTable table = sourGasTable();
    const double top = table.pseudoPressure[1000];
    // Three time nodes computed of four rows, four nodes (column 0 unused).
    PressureHistory history = {
        {-7, top, 0.5 * top, 0.0, -1.0},
        {-7, kNan, std::nextafter(top, kInf), table.pseudoPressure[3], 1e-9},
        {-7, 2 * top, 0.25 * top, top * 0.999, table.pseudoPressure[999]},
        {-7, 0.5 * top, 0.5 * top, 0.5 * top, 0.5 * top},
    };
    const PressureHistory before = history;
    // The NaN in the second row must not hide the larger value in the third.
    EXPECT_EQ(highestHistoryValue(history, 3, 4), 2 * top);
    EXPECT_EQ(highestHistoryValue(history, 1, 4), top);
    // The -1.0 in the first row also converts to zero pressure, but values below the table are not
    // counted.
    EXPECT_EQ(convertHistoryToPressure(history, 3, 4, table), 3);  // NaN, just above the top, twice the top
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(history[j][0], -7) << "column 0 is not a node";
        for (int n = 1; n <= 4; ++n) {
            // The fourth row lies beyond the three computed ones and must keep its
            // pseudo-pressures.
            const double expected = j < 3 ? pressureFromPseudoTable(before[j][n], table) : before[j][n];
            EXPECT_EQ(history[j][n], expected) << "row " << j << ", node " << n;
        }
    }
    EXPECT_EQ(history[0][1], 30.0);
}
