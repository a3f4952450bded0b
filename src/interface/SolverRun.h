// The sequence of one simulation, shared by the liquid and the gas entry.
#pragma once

#include <functional>
#include <vector>

#include <welltest/welltest.h>

#include "model/HistoryKeeping.h"
#include "model/MeshTables.h"
#include "model/WellCoefficients.h"

namespace welltest {

// The thirteen arguments of a solver entry.
struct SolverArguments {
    int stepsPerDecade = 0;
    double firstTime = 0.0;
    ReservoirParams* reservoir = nullptr;
    nglib::Ng_Mesh* mesh = nullptr;
    std::vector<WellRecord>* wells = nullptr;
    std::vector<ZoneRecord>* zones = nullptr;
    std::vector<SegmentFeature>* barriers = nullptr;
    std::vector<SegmentFeature>* segments = nullptr;
    OuterBoundary* boundary = nullptr;
    std::vector<TimeSlice>* timeSlices = nullptr;
    int* progressStep = nullptr;
    int* timeNodeCount = nullptr;
};

// What the fluid changes in the sequence. The defaults are the liquid's.
struct FluidModel {
    // Runs before the diffusivity and the well terms are formed; may rewrite
    // the reservoir's fluid properties. Returns the value every node starts
    // from (row 0 of the history). Liquid: the initial pressure.
    std::function<double(ReservoirParams&)> prepare;
    // The form of the per-period rate terms.
    RateTermForm rateTerms;
    // Runs after the engine, before the results are collected: turns the
    // engine's variable back into pressure, the rows of the history and the
    // values a lean keeping copied out of the rows it freed. Liquid: nothing.
    std::function<void(PressureHistory&, HistoryKeeping&, int timeNodeCount, int nodeCount)> toPressure;
    // One value of the engine's variable as a pressure, valid after
    // toPressure ran (a well's wellbore value below its sand face). Null:
    // the value is the pressure.
    std::function<double(double)> valueToPressure;
};

// Banner, mesh import, tagging, properties, coefficients, schedule, engine,
// results: the whole call. Always returns 0.
int runSolver(const SolverArguments& arguments, const FluidModel& fluid,
              const SolverOptions& options = SolverOptions{});

}  // namespace welltest
