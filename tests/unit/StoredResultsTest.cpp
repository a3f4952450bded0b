// Backward Euler through the library's default options reproduces the
// well pressures the engine gave before the fast solve and the second-order
// scheme were added: values stored to 17 digits from that engine (OpenBLAS
// 0.3.21 as the system BLAS). They agree to the last bit on the machine they
// were taken on; the tolerance only lets a BLAS of another build or processor
// round differently.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <welltest/welltest.h>

#include "meshing/NetgenMesh.h"
#include "support/FeatureCases.h"
#include "support/ModelRecords.h"

using namespace welltest;
using namespace welltest::testing;

namespace {

struct StoredValue {
    int timeNode;
    double wellPressure;  // MPa
};

struct StoredRun {
    std::string name;
    int timeNodes;
    std::vector<StoredValue> values;
};

const std::vector<StoredRun> kStored = {
    // everything
    {"everything", 90, {
        {1, 29.999958899666794},
        {7, 29.999880032816531},
        {13, 29.999682396894855},
        {19, 29.999071096904206},
        {25, 29.997630599019679},
        {31, 29.995150507666242},
        {37, 29.991665608776209},
        {43, 29.987575535981239},
        {49, 29.98690907220157},
        {55, 29.987056721178803},
        {61, 29.98747997351872},
        {67, 29.988594664737739},
        {73, 29.990635013608184},
        {79, 29.993528847564189},
        {85, 29.99650575322805},
        {89, 29.997723816858688},
    }},
    // storage well, no-flow edges, build-up
    {"storage well, no-flow edges, build-up", 90, {
        {1, 29.999961938571989},
        {7, 29.999848651477745},
        {13, 29.9994007587932},
        {19, 29.997659465905926},
        {25, 29.991193712414194},
        {31, 29.969795062269775},
        {37, 29.916274495011166},
        {43, 29.838812949470544},
        {49, 29.826371247654905},
        {55, 29.826632582120673},
        {61, 29.827655070432645},
        {67, 29.831513529612202},
        {73, 29.844797365968468},
        {79, 29.881100869657843},
        {85, 29.939112800296357},
        {89, 29.961120789472126},
    }},
    // multi-fractured well
    {"multi-fractured well", 46, {
        {1, 29.999976542716997},
        {7, 29.99994231424219},
        {13, 29.999836741380403},
        {19, 29.999537844020391},
        {25, 29.998963095991456},
        {31, 29.997989812008147},
        {37, 29.995826878628677},
        {43, 29.991524440943934},
        {45, 29.990476750925584},
    }},
    // square
    {"square", 96, {
        {1, 29.804853750798166},
        {7, 29.269230255421089},
        {13, 27.663201437619975},
        {19, 24.66728898145093},
        {25, 22.151300705574169},
        {31, 20.627856606106317},
        {37, 19.332694411465447},
        {43, 18.005515841860788},
        {49, 16.452341948500742},
        {55, 17.135414185274932},
        {61, 19.056970746507186},
        {67, 22.211946769370225},
        {73, 24.525326351301075},
        {79, 25.945544847467463},
        {85, 27.093164685513688},
        {91, 27.974664681892513},
        {95, 28.515761464294084},
    }},
};

const StoredRun& stored(const std::string& name) {
    for (const StoredRun& run : kStored)
        if (run.name == name) return run;
    throw std::out_of_range(name);
}

void expectStored(const StoredRun& run, const std::vector<double>& pressures) {
    ASSERT_EQ(static_cast<int>(pressures.size()), run.timeNodes) << run.name;
    for (const StoredValue& v : run.values)
        EXPECT_NEAR(pressures[v.timeNode], v.wellPressure, 1e-13 * std::fabs(v.wellPressure))
            << run.name << ", time node " << v.timeNode;
}

// The square of 200 m with a 0.1 m well (storage 0.02 m³/MPa), its south
// edge at constant pressure, kx/ky = 2: 50 h of production, 50 h shut in.
SolverCase squareCase() {
    SolverCase c;
    c.reservoir.anisotropyRatio = 2.0;
    WellRecord w = verticalWell(0, 0, 0.1, {{50, 100}, {50, 0}});
    w.storageCoefficient = 0.02;
    c.wells.push_back(w);
    c.boundary.shape = 1;
    c.boundary.edges = {edge(-100, -100, 100, -100, 0), edge(100, -100, 100, 100),
                        edge(100, 100, -100, 100), edge(-100, 100, -100, -100)};
    return c;
}

}  // namespace

TEST(StoredResults, EngineDefaultsGiveTheStoredWellPressures) {
    for (const char* name : {"everything", "storage well, no-flow edges, build-up", "multi-fractured well"}) {
        const FeatureCase f = featureCase(name);
        ::testing::internal::CaptureStdout();
        const PressureHistory history = f.engine.run();
        ::testing::internal::GetCapturedStdout();
        expectStored(stored(name), wellPressures(f.engine, history));
    }
}

TEST(StoredResults, PlainLiquidEntryGivesTheStoredWellPressures) {
    static const meshing::NetgenMesh mesh =
        meshing::meshGeometryFile(WELLTEST_TEST_DATA_DIR "/geometry/square-with-well.in2d", {20.0, 0.3});
    SolverCase c = squareCase();
    ::testing::internal::CaptureStdout();
    singlePhaseSolverNgmesh(c.stepsPerDecade, 0, c.firstTime, &c.reservoir, mesh.get(), &c.wells, &c.zones,
                            &c.barriers, &c.segments, &c.boundary, &c.timeSlices, &c.progressStep,
                            &c.timeNodeCount);
    ::testing::internal::GetCapturedStdout();
    std::vector<double> p;
    for (const DataPoint& d : c.wells[0].history) p.push_back(d.y);
    expectStored(stored("square"), p);
}
