// Hand-built inputs of one FEM engine run (the nineteen arguments of
// runTimeSteps), for tests that drive the engine without a solver entry.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <welltest/records.h>

#include "fem/FEM2DCompute.h"
#include "fem/StepSystem.h"
#include "model/MeshTables.h"

namespace welltest::testing {

struct EngineCase {
    std::vector<std::array<int, 3>> elementTable{{0, 0, 0}};  // slot 0 unused
    std::vector<DataPoint> nodeTable{DataPoint{}};            // slot 0 unused
    std::vector<int> elementSubdomains;
    std::vector<WellRecord> wells;
    std::vector<std::vector<double>> wellRateTerms;
    std::vector<double> wellStorageTerms;
    std::vector<double> permeabilityMultipliers{1.0};
    std::vector<double> storageMultipliers{1.0};
    std::vector<SegmentFeature> segments;
    OuterBoundary boundary = noBoundary();
    std::vector<double> timeTable{0.0};
    double diffusivity = 1.0;
    double anisotropyRatio = 1.0;
    double initialPressure = 30.0;

    int nodeCount() const { return static_cast<int>(nodeTable.size()) - 1; }
    int elementCount() const { return static_cast<int>(elementTable.size()) - 1; }
    int addNode(double x, double y);
    void addTriangle(int a, int b, int c, int subdomain = 1);
    // A well with one flow period of the given length, rate and storage term
    // on the given production nodes. Returns its index.
    int addWell(std::vector<int> nodes, double duration, double rateTerm, double storageTerm = 0.0);
    // Time nodes 0, first, …, growing by the factor, count nodes in all.
    void logarithmicTimes(double first, double factor, int count);

    EngineModel model() const;
    // Runs the engine; row 0 holds initialPressure in every column (or the
    // given initial field, node n at index n).
    PressureHistory run(int* progress = nullptr, FemDriver* driver = nullptr,
                        const std::vector<double>* initialField = nullptr) const;

    static OuterBoundary noBoundary() {
        OuterBoundary b;
        b.shape = 3;
        return b;
    }
};

// A rectangle of nx × ny cells, each split into two counter-clockwise
// triangles; node (i, j) is number 1 + i + j · (nx + 1).
EngineCase gridCase(int nx, int ny, double width, double height);

// A closed fan of n counter-clockwise triangles around node 1 at the origin,
// the rim nodes 2 … n + 1 on the unit circle.
EngineCase fanCase(int n);

// Captured standard output without the line a run writes while it waits for
// another (tests run side by side in several processes).
std::string withoutWaitLines(std::string text);

// Number of times needle occurs in text.
int countOccurrences(const std::string& text, const std::string& needle);

}  // namespace welltest::testing
