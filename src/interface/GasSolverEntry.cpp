#include <algorithm>
#include <memory>
#include <string>

#include <welltest/welltest.h>

#include "gas/PseudoPressure.h"
#include "gas/PseudoPressureHistory.h"
#include "interface/SolverRun.h"
#include "model/ConsoleMessages.h"

namespace welltest {

namespace {

// The engine diffuses the real-gas pseudo-pressure m(p) with the gas
// properties frozen at the initial pressure; the rates are gas rates at
// standard conditions.
FluidModel gasModel(const GasComposition& composition, double temperatureC, ReservoirParams& reservoir,
                    double& m0) {
    FluidModel fluid;
    fluid.prepare = [&composition, temperatureC, &m0](ReservoirParams& reservoir) {
        m0 = gasPseudoPressure(composition, reservoir, reservoir.initialPressure, temperatureC);
        return m0;
    };
    fluid.rateTerms = RateTermForm{RateTermForm::Fluid::gas, temperatureC};
    // Back to pressure through a table of m(p) that reaches 100 above the
    // highest value of the run: m0 for a producing well, more where a well
    // injects, so that no computed value falls off the table's top.
    // The table of the last conversion, for values the history does not
    // hold (a well's wellbore below its sand face).
    auto lastTable = std::make_shared<PseudoPressureTable>();
    fluid.valueToPressure = [lastTable](double value) { return pressureFromPseudoTable(value, *lastTable); };
    // A lean run's freed rows were scanned for their highest value and their
    // values that are not numbers as they were retired.
    fluid.toPressure = [&composition, temperatureC, &reservoir, &m0, lastTable](
                           PressureHistory& history, HistoryKeeping& kept, int timeNodeCount, int nodeCount) {
        double highest = std::max(m0, highestHistoryValue(history, timeNodeCount, nodeCount));
        if (kept.lean) highest = std::max(highest, kept.highest);
        const double upper = gasPressureFromPseudo(composition, reservoir, highest + 100.0, temperatureC);
        PseudoPressureTable table;
        gasPseudoPressureTable(composition, reservoir, upper, temperatureC, table);
        long unplaced = convertHistoryToPressure(history, timeNodeCount, nodeCount, table);
        if (kept.lean) unplaced += kept.notANumber + convertKeptValuesToPressure(kept, table);
        *lastTable = table;
        if (unplaced > 0)
            writeLine("welltest: " + std::to_string(unplaced) +
                      " node pressures of the gas run were not a number or beyond the pseudo-pressure "
                      "table (to " + std::to_string(upper) + " MPa) and are reported as 0");
    };
    return fluid;
}

}  // namespace

}  // namespace welltest

extern "C" WELLTEST_API int singlePhaseGasSolverNgmeshWithOptions(
    const welltest::SolverOptions* options, const welltest::GasComposition* composition, double temperatureC,
    int stepsPerDecade, int /*reserved*/, double firstTime, welltest::ReservoirParams* reservoir,
    nglib::Ng_Mesh* mesh, std::vector<welltest::WellRecord>* wells, std::vector<welltest::ZoneRecord>* zones,
    std::vector<welltest::SegmentFeature>* barriers, std::vector<welltest::SegmentFeature>* segments,
    welltest::OuterBoundary* boundary, std::vector<welltest::TimeSlice>* timeSlices, int* progressStep,
    int* timeNodeCount) {
    const welltest::SolverArguments arguments{stepsPerDecade, firstTime, reservoir, mesh,
                                              wells,          zones,     barriers,  segments,
                                              boundary,       timeSlices, progressStep,
                                              timeNodeCount};
    const welltest::SolverOptions chosen = options ? *options : welltest::SolverOptions{};
    // The gas property lines go to the run's sink as well.
    const welltest::ScopedLineSink sink(chosen.lineSink, chosen.lineSinkContext);
    double m0 = 0.0;
    return welltest::runSolver(arguments, welltest::gasModel(*composition, temperatureC, *reservoir, m0), chosen);
}

extern "C" WELLTEST_API int singlePhaseGasSolverNgmesh(
    const welltest::GasComposition* composition, double temperatureC, int stepsPerDecade, int reserved,
    double firstTime, welltest::ReservoirParams* reservoir, nglib::Ng_Mesh* mesh,
    std::vector<welltest::WellRecord>* wells, std::vector<welltest::ZoneRecord>* zones,
    std::vector<welltest::SegmentFeature>* barriers, std::vector<welltest::SegmentFeature>* segments,
    welltest::OuterBoundary* boundary, std::vector<welltest::TimeSlice>* timeSlices, int* progressStep,
    int* timeNodeCount) {
    return singlePhaseGasSolverNgmeshWithOptions(nullptr, composition, temperatureC, stepsPerDecade, reserved,
                                                 firstTime, reservoir, mesh, wells, zones, barriers, segments,
                                                 boundary, timeSlices, progressStep, timeNodeCount);
}
