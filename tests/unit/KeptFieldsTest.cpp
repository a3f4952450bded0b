// Runs that keep only some pressure fields, and meshes past the plain
// entries' capacity (SolverOptions::fieldTimes, meshCapacity).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include <welltest/welltest.h>

#include "meshing/NetgenMesh.h"
#include "model/Capacities.h"
#include "support/GasCompositions.h"
#include "support/ModelRecords.h"
#include "support/SquareMeshes.h"

using namespace welltest;
using namespace welltest::testing;
using welltest::meshing::NetgenMesh;

namespace {

// A 200 m square with a 0.1 m well at its centre, one edge at constant
// pressure: 50 h of production (m³/d of liquid, or of gas at standard
// conditions), then a build-up.
SolverCase squareWithWell(double rate) {
    SolverCase c;
    c.wells.push_back(verticalWell(0, 0, 0.1, {{50, rate}, {50, 0}}));
    c.boundary.shape = 1;
    c.boundary.edges = {edge(-100, -100, 100, -100, 0), edge(100, -100, 100, 100),
                        edge(100, 100, -100, 100), edge(-100, 100, -100, -100)};
    return c;
}

void run(SolverCase& c, const NetgenMesh& mesh, const SolverOptions& options, bool gas) {
    if (gas) {
        const GasComposition composition = welltest::test::sourGas();
        singlePhaseGasSolverNgmeshWithOptions(&options, &composition, 90.0, c.stepsPerDecade, 0, c.firstTime,
                                              &c.reservoir, mesh.get(), &c.wells, &c.zones, &c.barriers,
                                              &c.segments, &c.boundary, &c.timeSlices, &c.progressStep,
                                              &c.timeNodeCount);
    } else {
        singlePhaseSolverNgmeshWithOptions(&options, c.stepsPerDecade, 0, c.firstTime, &c.reservoir, mesh.get(),
                                           &c.wells, &c.zones, &c.barriers, &c.segments, &c.boundary,
                                           &c.timeSlices, &c.progressStep, &c.timeNodeCount);
    }
}

struct Lines {
    std::string text;
    static void sink(void* context, const char* line, std::size_t length) {
        static_cast<Lines*>(context)->text.append(line, length).append("\n");
    }
};

}  // namespace

// The well histories come from the same values by the same sums, whichever
// rows outlive the stepping: equal to the last bit, for the liquid and for
// the gas (whose conversion table depends on the highest value of every
// row, freed ones included), on both solves and both time schemes (BDF2 and
// the extrapolated first guess read the levels two and three back).
TEST(KeptFields, WellHistoriesAreThoseOfAllFieldsToTheBit) {
    struct Case {
        const char* what;
        bool gas;
        LinearSolver solver;
        TimeScheme scheme;
        FieldTimes fields;
    };
    const Case cases[] = {
        {"liquid, fast, BDF2, no field", false, LinearSolver::cholesky, TimeScheme::bdf2, FieldTimes::none},
        {"liquid, fast, BDF2, from 10 h", false, LinearSolver::cholesky, TimeScheme::bdf2, FieldTimes::fromTime},
        {"liquid, exact, Euler, from 10 h", false, LinearSolver::exactLU, TimeScheme::backwardEuler,
         FieldTimes::fromTime},
        {"liquid, fast, BDF2, two listed", false, LinearSolver::cholesky, TimeScheme::bdf2, FieldTimes::listed},
        {"gas, fast, BDF2, no field", true, LinearSolver::cholesky, TimeScheme::bdf2, FieldTimes::none},
        {"gas, fast, Euler, from 10 h", true, LinearSolver::cholesky, TimeScheme::backwardEuler,
         FieldTimes::fromTime},
    };
    for (const Case& k : cases) {
        // Blocks of this process's own, so that no other run's lock line
        // comes between the two runs' lines.
        const std::string blocks = "kept-fields-" + std::to_string(getpid());
        SolverOptions options;
        options.blockSet = blocks.c_str();
        options.solver = k.solver;
        options.timeScheme = k.scheme;
        Lines allLines, keptLines;
        options.lineSink = &Lines::sink;
        options.lineSinkContext = &allLines;
        SolverCase all = squareWithWell(k.gas ? 20000.0 : 100.0);
        run(all, squareMesh(), options, k.gas);

        RunReport report;
        options.report = &report;
        options.fieldTimes = k.fields;
        options.fieldsFromTime = 10.0;
        // Two of the run's own time nodes, as a caller that asked for them.
        const std::size_t listedRows[] = {20, 35};
        const double listedTimes[] = {all.timeSlices.at(20).time, all.timeSlices.at(35).time};
        options.fieldTimeList = listedTimes;
        options.fieldTimeCount = 2;
        options.lineSinkContext = &keptLines;
        SolverCase kept = squareWithWell(k.gas ? 20000.0 : 100.0);
        run(kept, squareMesh(), options, k.gas);

        EXPECT_EQ(keptLines.text, allLines.text) << k.what;
        ASSERT_GT(all.timeNodeCount, 40) << k.what;
        ASSERT_EQ(kept.timeNodeCount, all.timeNodeCount) << k.what;
        ASSERT_EQ(kept.wells[0].history.size(), all.wells[0].history.size()) << k.what;
        for (std::size_t j = 0; j < all.wells[0].history.size(); ++j) {
            ASSERT_EQ(kept.wells[0].history[j].x, all.wells[0].history[j].x) << k.what << ", row " << j;
            ASSERT_EQ(kept.wells[0].history[j].y, all.wells[0].history[j].y) << k.what << ", row " << j;
        }
        EXPECT_LT(all.wells[0].history[40].y, 29.9) << k.what << ": the well draws down";

        ASSERT_EQ(kept.timeSlices.size(), all.timeSlices.size()) << k.what;
        int fields = 0;
        for (std::size_t j = 0; j < all.timeSlices.size(); ++j) {
            const TimeSlice& s = kept.timeSlices[j];
            EXPECT_EQ(s.time, all.timeSlices[j].time) << k.what;
            const bool listed = j == 0 || j == listedRows[0] || j == listedRows[1];
            const bool wanted = (k.fields == FieldTimes::fromTime && (j == 0 || s.time >= 10.0)) ||
                                (k.fields == FieldTimes::listed && listed);
            if (wanted) {
                ++fields;
                EXPECT_EQ(s.pressures, all.timeSlices[j].pressures) << k.what << ", row " << j;
            } else {
                EXPECT_TRUE(s.pressures.empty()) << k.what << ", row " << j;
            }
        }
        if (k.fields == FieldTimes::fromTime) {
            EXPECT_GT(fields, 10) << k.what;
        }
        if (k.fields == FieldTimes::listed) {
            EXPECT_EQ(fields, 3) << k.what;
        }
        EXPECT_EQ(report.nonFiniteNode, 0) << k.what;
    }
}

// 60000 nodes in a row of 1 m squares, one node past the plain capacity:
// refused with the plain capacity, taken with the large one.
TEST(KeptFields, LargeCapacityTakesMeshesPastThePlainOne) {
    const NetgenMesh big = rowPastThePlainCapacity();
    ASSERT_EQ(big.nodeCount(), kMaxNodeNumber + 1);

    // A well at the row's start, drawing on the four nodes of its circle.
    const auto rowCase = [] {
        SolverCase c = squareWithWell(10.0);
        c.wells[0] = verticalWell(0.5, 0.5, std::sqrt(0.5), {{1, 10}});
        c.boundary = OuterBoundary{};
        c.boundary.shape = 3;
        c.firstTime = 0.01;
        c.stepsPerDecade = 4;
        return c;
    };
    const std::string blocks = "kept-large-" + std::to_string(getpid());
    SolverOptions options;
    options.blockSet = blocks.c_str();
    options.solver = LinearSolver::cholesky;
    options.fieldTimes = FieldTimes::none;
    Lines lines;
    options.lineSink = &Lines::sink;
    options.lineSinkContext = &lines;

    SolverCase plain = rowCase();
    run(plain, big, options, false);
    EXPECT_NE(lines.text.find("the mesh has 60000 nodes; at most 59999"), std::string::npos) << lines.text;
    EXPECT_EQ(plain.timeNodeCount, 0);

    lines.text.clear();
    options.meshCapacity = MeshCapacity::large;
    RunReport report;
    options.report = &report;
    SolverCase large = rowCase();
    run(large, big, options, false);
    EXPECT_EQ(lines.text.find("at most"), std::string::npos) << lines.text;
    EXPECT_EQ(report.nodeCount, 60000);
    ASSERT_GT(large.timeNodeCount, 8);
    EXPECT_EQ(large.wells[0].nodes.size(), 4u);
    ASSERT_EQ(static_cast<int>(large.wells[0].history.size()), large.timeNodeCount);
    EXPECT_LT(large.wells[0].history.back().y, 30.0);
    EXPECT_TRUE(std::isfinite(large.wells[0].history.back().y));
    for (const TimeSlice& s : large.timeSlices) EXPECT_TRUE(s.pressures.empty());
}
