/*
 * Builds small meshes, wells and time tables by hand and passes them to the FEM engine, and
 * supplies helpers for checking captured text. The grid and fan builders fill a case through
 * addNode and addTriangle; a caller can then add wells and times before run hands the tables to
 * runTimeSteps. Nodes must be added in numbering order, because triangles and wells refer to them
 * by the 1-based numbers that addNode gives out.
 */
#include "support/EngineCase.h"

#include <cmath>
#include <numbers>

namespace welltest::testing {

int EngineCase::addNode(double x, double y) {
    DataPoint p;
    p.x = x;
    p.y = y;
    nodeTable.push_back(p);
    // Slot 0 is a placeholder, so the count without it equals the index of the node just added:
    // the first call returns 1.
    return nodeCount();
}

void EngineCase::addTriangle(int a, int b, int c, int subdomain) {
    elementTable.push_back({a, b, c});
    // Unlike elementTable, this list has no placeholder: element e has its subdomain at index e −
    // 1.
    elementSubdomains.push_back(subdomain);
}

int EngineCase::addWell(std::vector<int> nodes, double duration, double rateTerm, double storageTerm) {
    WellRecord well;
    well.type = 0;
    well.periodCount = 1;
    well.periodDurations[0] = duration;
    // The record's rate stays 1.0; the caller's rateTerm goes into wellRateTerms, one entry for
    // the single period.
    well.periodRates[0] = 1.0;
    well.nodes = std::move(nodes);
    wells.push_back(well);
    wellRateTerms.push_back({rateTerm});
    wellStorageTerms.push_back(storageTerm);
    return static_cast<int>(wells.size()) - 1;
}

void EngineCase::logarithmicTimes(double first, double factor, int count) {
    // Time 0 counts as one of the nodes: (0.1, 2, 4) gives 0, 0.1, 0.2, 0.4.
    timeTable.assign(1, 0.0);
    double t = first;
    for (int i = 1; i < count; ++i, t *= factor) timeTable.push_back(t);
}

EngineModel EngineCase::model() const {
    return EngineModel{elementTable, nodeTable, elementCount(), nodeCount(), wells,
                       static_cast<int>(wells.size()), wellRateTerms, wellStorageTerms,
                       permeabilityMultipliers, storageMultipliers, elementSubdomains, boundary,
                       diffusivity, anisotropyRatio};
}

PressureHistory EngineCase::run(int* progress, FemDriver* driver, const std::vector<double>* initialField) const {
    const int n = static_cast<int>(timeTable.size());
    // One column per node plus the unused column 0, so node n is read at index n.
    PressureHistory history(n, std::vector<double>(nodeCount() + 1, -1.0));
    if (initialField)
        history[0] = *initialField;
    else
        history[0].assign(nodeCount() + 1, initialPressure);
    FemDriver local;
    FemDriver& d = driver ? *driver : local;
    d.runTimeSteps(elementTable, nodeTable, elementCount(), nodeCount(), wells,
                   static_cast<int>(wells.size()), timeTable, n, history, wellRateTerms,
                   wellStorageTerms, permeabilityMultipliers, storageMultipliers, elementSubdomains,
                   segments, boundary, progress, diffusivity, anisotropyRatio);
    return history;
}

EngineCase gridCase(int nx, int ny, double width, double height) {
    EngineCase c;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) c.addNode(width * i / nx, height * j / ny);
    auto node = [nx](int i, int j) { return 1 + i + j * (nx + 1); };
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            c.addTriangle(node(i, j), node(i + 1, j), node(i + 1, j + 1));
            c.addTriangle(node(i, j), node(i + 1, j + 1), node(i, j + 1));
        }
    return c;
}

EngineCase fanCase(int n) {
    EngineCase c;
    c.addNode(0.0, 0.0);
    for (int k = 0; k < n; ++k) {
        const double angle = 2 * std::numbers::pi * k / n;
        c.addNode(std::cos(angle), std::sin(angle));
    }
    // The modulo closes the fan: with n = 4, the last triangle is 1, 5, 2.
    for (int k = 0; k < n; ++k) c.addTriangle(1, 2 + k, 2 + (k + 1) % n);
    return c;
}

std::string withoutWaitLines(std::string text) {
    // "Another simulation (process N) is using ...": the holder varies.
    const std::string tail = "is using the shared-memory blocks; waiting for it to finish.\n";
    for (std::size_t at; (at = text.find(tail)) != std::string::npos;) {
        // The holder's text precedes the tail, so the cut starts after the previous newline, or at
        // 0 on the first line.
        const std::size_t lineStart = text.rfind('\n', at);
        const std::size_t from = lineStart == std::string::npos ? 0 : lineStart + 1;
        text.erase(from, at + tail.size() - from);
    }
    return text;
}

int countOccurrences(const std::string& text, const std::string& needle) {
    int count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

}  // namespace welltest::testing
