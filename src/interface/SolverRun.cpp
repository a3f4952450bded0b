/*
 * Carries one solver call from its arguments to its results, for a fluid described by the
 * callbacks of a FluidModel. Arguments are checked first, and a refusal clears the outputs before
 * anything is computed. Then the mesh, the well terms, the time table and the history are prepared
 * and handed to the FemDriver, which fills the history in the engine's variable. That variable is
 * the pressure itself, or whatever the fluid's prepare callback starts from. Afterwards the order
 * matters: wellbore values are taken from the raw history, the history is converted to pressure,
 * and only then are results collected and corrected.
 */
#include "interface/SolverRun.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "fem/FEM2DCompute.h"
#include "fem/FaultCoupling.h"
#include "fem/MatrixFlow.h"
#include "fem/NonDarcySkin.h"
#include "fem/StorageChange.h"
#include "fem/SolverThreads.h"
#include "fem/SystemBlocks.h"
#include "model/ConsoleMessages.h"
#include "model/MeshImport.h"
#include "model/NodeTagging.h"
#include "model/ResultCollection.h"
#include "model/SubdomainProperties.h"
#include "model/TimeSchedule.h"

namespace welltest {

namespace {

// A call that cannot be simulated leaves no stale results behind: empty
// outputs and no time node.
void refuse(const SolverArguments& a, const std::string& why) {
    writeLine(why);
    a.timeSlices->clear();
    for (WellRecord& well : *a.wells) well.history.clear();
    *a.timeNodeCount = 0;
}

// The time node count passed in is the schedule's full length, even for a cancelled run; how far
// that run came shows in the other figures. The not-finite node and time are not set here, since
// they come from the history keeping and not from the engine's statistics.
void fillReport(RunReport& report, const RunStatistics& statistics, int timeNodeCount) {
    report.nodeCount = statistics.nodeCount;
    report.entryCount = statistics.entryCount;
    report.timeNodeCount = timeNodeCount;
    report.stepsComputed = statistics.stepCount;
    report.cancelled = statistics.cancelled;
    report.lockTimedOut = statistics.lockTimedOut;
    report.failedSolves = statistics.failedSolves;
    report.solverUsed = statistics.solverUsed;
    report.timeScheme = statistics.timeScheme;
    report.threads = statistics.threads;
    report.blas = loadedBlasName();
    report.factorisations = statistics.factorisations;
    report.iterations = statistics.iterations;
    report.setupSeconds = statistics.setupSeconds;
    report.assemblySeconds = statistics.assemblySeconds;
    report.solveSeconds = statistics.factorisationSeconds;
    report.otherSeconds = statistics.otherSeconds;
    report.timeSteps = statistics.timeSteps;
    report.rejectedSteps = statistics.rejectedSteps;
}

}  // namespace

int runSolver(const SolverArguments& a, const FluidModel& fluid, const SolverOptions& options) {
    const ScopedLineSink sink(options.lineSink, options.lineSinkContext);
    writeLine("singlePhaseSolverNgMesh");
    // Reset ahead of the checks, so that a refused call leaves a default report and not the
    // figures of an earlier run.
    if (options.report) *options.report = RunReport{};

    // The schedule needs a positive first time and a positive density of
    // nodes; anything else would yield no usable time node.
    if (!(a.firstTime > 0.0)) {
        // The test is written as a negated comparison so that a first time that is not a number
        // ends here too.
        refuse(a, "welltest: the first time of the schedule must be positive, got " +
                      std::to_string(a.firstTime) + " h");
        return 0;
    }
    if (a.stepsPerDecade <= 0) {
        refuse(a, "welltest: the number of time steps per decade must be positive, got " +
                      std::to_string(a.stepsPerDecade));
        return 0;
    }
    if (auto why = meshRefusal(a.mesh, options.meshCapacity)) {
        refuse(a, *why);
        return 0;
    }
    // A null set becomes the empty one, which stands for the documented block names and passes the
    // check.
    const std::string set = options.blockSet ? options.blockSet : "";
    if (!isValidBlockSet(set)) {
        refuse(a, "welltest: a block set may hold only letters, digits, '-' and '_', at most 64 of them");
        return 0;
    }

    const DoublePorositySettings& fissured = options.doublePorosity;
    // A null array switches the loop off whatever its count says; the loops over storage and skin
    // settings below do the same.
    for (int d = 0; fissured.subdomains && d < fissured.count; ++d)
        if (const char* why = doublePorosityRefusal(fissured.subdomains[d])) {
            refuse(a, "welltest: double porosity of sub-domain " + std::to_string(d + 1) + ": " + why);
            return 0;
        }
    // Infinity passes the comparison, so it needs its own test; not-a-number already fails the
    // comparison.
    if (!(fissured.lambdaRadius >= 0.0 && std::isfinite(fissured.lambdaRadius))) {
        refuse(a, "welltest: the length that lambda refers to must be positive, or 0 for the first well's radius");
        return 0;
    }

    const ChangingStorageSettings& storage = options.changingStorage;
    for (int w = 0; storage.wells && w < storage.count; ++w)
        if (const char* why = changingStorageRefusal(storage.wells[w])) {
            refuse(a, "welltest: changing storage of well " + std::to_string(w + 1) + ": " + why);
            return 0;
        }

    const RateDependentSkinSettings& nonDarcy = options.rateDependentSkin;
    const bool gas = fluid.rateTerms.fluid == RateTermForm::Fluid::gas;
    // Bounded by the number of wells as well as by the settings' count, since the check reads the
    // type of the well at the same index. Settings beyond the last well are ignored.
    for (int w = 0; nonDarcy.wells && w < std::min<int>(nonDarcy.count, static_cast<int>(a.wells->size())); ++w) {
        const char* why = rateDependentSkinRefusal(nonDarcy.wells[w], (*a.wells)[w].type);
        if (why) {
            refuse(a, "welltest: rate-dependent skin of well " + std::to_string(w + 1) + ": " + why);
            return 0;
        }
    }
    if (rateDependentSkinWells(nonDarcy, static_cast<int>(a.wells->size())) > 1) {
        refuse(a, "welltest: a rate-dependent skin is modelled on one well of a run; give D > 0 to one well only");
        return 0;
    }
    if (options.timeSteps == TimeSteps::adaptive) {
        if (options.timeScheme != TimeScheme::bdf2) {
            refuse(a, "welltest: steps chosen by their error need the time scheme bdf2 (the estimate is of its error); "
                      "give TimeScheme::bdf2 or TimeSteps::schedule");
            return 0;
        }
        // Both ends are excluded: 0.1 itself is refused, and so is not-a-number.
        if (!(options.stepTolerance > 0.0 && options.stepTolerance < 0.1)) {
            refuse(a, "welltest: the step tolerance must lie between 0 and 0.1 (a relative error per step), got " +
                          std::to_string(options.stepTolerance));
            return 0;
        }
        if (rateDependentSkinWells(nonDarcy, static_cast<int>(a.wells->size())) > 0) {
            refuse(a, "welltest: steps chosen by their error are not taken with a rate-dependent skin (its drop is "
                      "kept per time node); give TimeSteps::schedule");
            return 0;
        }
    }
    if (auto why = faultCouplingRefusal(options.faultCouplings, nglib::Ng_GetNP_2D(a.mesh))) {
        refuse(a, *why);
        return 0;
    }

    // The refusals that depend on the arguments alone lie above this point, because the steps from
    // here on work on the caller's own wells, boundary and reservoir.
    MeshTables mesh = importMesh(a.mesh);
    std::vector<WellRecord>& wells = *a.wells;
    if (mesh.nodeCount >= 1) {
        tagWellNodes(wells, mesh.nodeTable, mesh.nodeCount);
        tagBoundaryNodes(*a.boundary, mesh.nodeTable, mesh.nodeCount);
    }
    collectLineElements(wells, *a.segments, mesh.nodeTable, mesh.elementTable, mesh.elementCount);

    const SubdomainProperties subdomains = buildSubdomainProperties(*a.zones, a.barriers->size());

    ReservoirParams& reservoir = *a.reservoir;
    // Has to come before the diffusivity and the well coefficients: a gas writes its viscosity,
    // volume factor and compressibility into the reservoir here, and both calculations read the
    // reservoir afterwards. The value returned is the starting level in the engine's variable.
    const double initialValue = fluid.prepare ? fluid.prepare(reservoir) : reservoir.initialPressure;

    std::vector<double> wellStorageTerms(wells.size(), 0.0);
    std::vector<std::vector<double>> wellRateTerms(wells.size());
    // A negative period count is raised to 0, as it would otherwise turn into an enormous unsigned
    // size.
    for (std::size_t w = 0; w < wells.size(); ++w)
        wellRateTerms[w].assign(std::max(wells[w].periodCount, 0), 0.0);

    const UnitConstantValues& units = unitConstantValues(options.unitConstants);
    const double diffusivity = reservoirDiffusivity(reservoir, units);

    // The schedule has to span the well that runs longest. With periods of 10, 20 and 5 h in one
    // well and 24 h in another, the totals are 35 and 24 and the longest is 35 h.
    double longestDuration = 0.0;
    for (std::size_t w = 0; w < wells.size(); ++w) {
        WellRecord& well = wells[w];
        double total = 0.0;
        for (int p = 0; p < well.periodCount; ++p) total += well.periodDurations[p];
        if (total > longestDuration) longestDuration = total;
        // Wells without flow periods skip the calculation through the short circuit, and so draw
        // no message.
        if (well.periodCount >= 1 &&
            !computeWellCoefficients(static_cast<int>(w), well, reservoir.permeability,
                                     reservoir.thickness, reservoir.viscosity,
                                     reservoir.volumeFactor, wellStorageTerms, wellRateTerms,
                                     fluid.rateTerms, units))
            writeLine("welltest: well " + std::to_string(w + 1) +
                      " has flow periods and a wellbore path but no fracture to produce "
                      "through; it takes no well terms");
    }

    std::vector<double> timeTable;
    const int lastIndex = buildTimeSchedule(timeTable, static_cast<int>(wells.size()), wells,
                                            static_cast<double>(a.stepsPerDecade), a.firstTime,
                                            longestDuration);
    // The schedule returns the index of its last node, and node 0 counts too: a last index of 40
    // means 41 nodes. The resize then drops whatever the table holds beyond them.
    const int timeNodeCount = lastIndex + 1;
    timeTable.resize(timeNodeCount);
    *a.timeNodeCount = timeNodeCount;

    // Sized to the schedule and the mesh: n rows of NP + 1 columns; a lean
    // run's rows are made as the engine reaches them and retired behind it.
    HistoryKeeping keeping = historyKeeping(options, wells, timeTable, timeNodeCount, mesh.nodeCount);
    // Row 0 is the initial state and is whole from the start. In a lean run the other rows stay
    // empty here, which is why later readers test a row's size before using it.
    PressureHistory history(timeNodeCount);
    history[0].assign(mesh.nodeCount + 1, initialValue);
    if (!keeping.lean)
        for (int j = 1; j < timeNodeCount; ++j) history[j].resize(mesh.nodeCount + 1);

    FemDriver driver;
    driver.options = options;
    // The callback holds references to the keeping, the history, the mesh and the time table, so
    // these must outlive the driver's run; they are declared ahead of the driver.
    if (keeping.lean)
        driver.rowsDone = [&](int lastRow) { retireRows(keeping, history, lastRow, mesh.nodeCount, timeTable); };
    // Δ = a D q|q|, a the drop of a unit skin per unit rate in the engine's
    // variable (a gas: pseudo-pressure, D per standard m³/d).
    if (rateDependentSkinWells(nonDarcy, static_cast<int>(wells.size())) > 0) {
        // The vector stays empty when no well has such a skin. Otherwise it has one entry per
        // well, 0 for those without a setting.
        driver.nonDarcyScales.assign(wells.size(), 0.0);
        // The gas form has neither viscosity nor volume factor and needs the absolute temperature:
        // 100 °C enters as 373.15 K.
        const double a1 = gas ? units.gasRadialFlow * (fluid.rateTerms.temperatureC + 273.15) /
                                    (reservoir.permeability * reservoir.thickness)
                              : units.radialFlow * reservoir.viscosity * reservoir.volumeFactor /
                                    (reservoir.permeability * reservoir.thickness);
        for (int w = 0; w < std::min<int>(nonDarcy.count, static_cast<int>(wells.size())); ++w)
            driver.nonDarcyScales[w] = a1 * nonDarcy.wells[w].coefficient;
    }
    driver.runTimeSteps(mesh.elementTable, mesh.nodeTable, mesh.elementCount, mesh.nodeCount, wells,
                        static_cast<int>(wells.size()), timeTable, timeNodeCount, history,
                        wellRateTerms, wellStorageTerms, subdomains.permeabilityMultipliers,
                        subdomains.storageMultipliers, mesh.elementSubdomains, *a.segments,
                        *a.boundary, a.progressStep, diffusivity, reservoir.anisotropyRatio);

    const RunStatistics& statistics = driver.statistics;
    // A cancelled run returns the time nodes it computed.
    const int computed = statistics.cancelled ? statistics.timeNodesReached : timeNodeCount;
    // Runs for a full history as well, and before the report and the conversion: the report takes
    // its not-finite node and time from the keeping, and a lean gas run takes the highest value
    // and the not-a-number count of its freed rows from there.
    retireRows(keeping, history, computed - 1, mesh.nodeCount, timeTable);
    if (options.report) {
        fillReport(*options.report, statistics, timeNodeCount);
        options.report->nonFiniteNode = keeping.nonFiniteNode;
        options.report->nonFiniteTime = keeping.nonFiniteTime;
    }
    // Tested after the report is filled, so that the caller can still read there that the lock
    // timed out, although the outputs are cleared.
    if (statistics.lockTimedOut) {
        refuse(a, "welltest: gave up waiting for the run lock after " + std::to_string(options.lockTimeoutSeconds) +
                      " s; nothing was computed");
        return 0;
    }

    // The caller's count was set to the full schedule earlier and is cut here to the nodes that
    // were reached.
    if (statistics.cancelled) *a.timeNodeCount = computed;
    // The wellbore lies a rate-dependent drop below the sand face: its
    // value in the engine's variable, before that turns into pressure.
    std::vector<std::vector<double>> wellbore(wells.size());
    // Must precede the conversion, which overwrites the history. Wells without drops keep an empty
    // list and are left alone at the end.
    for (std::size_t w = 0; w < wells.size() && w < driver.nonDarcyDrops.size(); ++w) {
        const std::vector<double>& drops = driver.nonDarcyDrops[w];
        if (drops.empty() || wells[w].nodes.empty()) continue;
        for (int j = 0; j < computed && j < static_cast<int>(drops.size()); ++j) {
            // The sand face value is the plain mean over the well's nodes. Nodes at 30.0 and 30.2
            // with a drop of 0.5 give 30.1 − 0.5 = 29.6.
            double sum = 0.0;
            for (int node : wells[w].nodes) sum += keptValue(keeping, history, j, node);
            wellbore[w].push_back(sum / static_cast<double>(wells[w].nodes.size()) - drops[j]);
        }
    }
    if (fluid.toPressure) fluid.toPressure(history, keeping, computed, mesh.nodeCount);

    // Follows the conversion, so that the collected values are pressures.
    collectResults(*a.timeSlices, wells, timeTable, history, computed, mesh.nodeCount, keeping);
    // Replaces the collected sand face values by those of the wellbore. For a gas this has to
    // follow toPressure, which stores the table that valueToPressure reads.
    for (std::size_t w = 0; w < wells.size(); ++w)
        for (std::size_t j = 0; j < wellbore[w].size() && j < wells[w].history.size(); ++j)
            wells[w].history[j].y = fluid.valueToPressure ? fluid.valueToPressure(wellbore[w][j]) : wellbore[w][j];
    // Refusals return 0 as well, so the return value does not tell them from a finished run; a
    // time node count of 0 does.
    return 0;
}

}  // namespace welltest
