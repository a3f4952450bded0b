// A whole simulation through the liquid entry on a Netgen mesh, and the
// drawdown and log-log derivative of its well, for comparing with analytical
// solutions.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <welltest/options.h>

#include "meshing/NetgenMesh.h"
#include "support/ModelRecords.h"

namespace welltest::physics {

struct WellResponse {
    std::vector<double> time;        // h, time nodes after 0
    std::vector<double> drawdown;    // p_i − p_w, MPa
    std::vector<double> derivative;  // dΔp/d ln t from logLogPre (NaN at the ends)
    int nodes = 0;
    int elements = 0;
    int timeNodes = 0;
    double seconds = 0.0;            // the solver call alone
};

// Meshes nothing: runs the liquid entry on mesh with the case and returns
// the response of well `well`. Writes one line with the mesh size and the
// time taken to standard output, and records them as test properties.
// With options, through the entry that takes them.
WellResponse simulate(testing::SolverCase& c, const meshing::NetgenMesh& mesh, int well = 0,
                      const SolverOptions* options = nullptr);

// Largest |simulated / reference − 1| over the nodes with t in [from, to],
// and where it occurred; also adds a failure naming the worst node when it
// exceeds tolerance.
struct Deviation {
    double worst = 0.0;
    double at = 0.0;
    int compared = 0;
};
Deviation compareOver(const std::vector<double>& time, const std::vector<double>& simulated,
                      const std::function<double(double)>& reference, double from, double to,
                      double tolerance, const std::string& what);

}  // namespace welltest::physics
