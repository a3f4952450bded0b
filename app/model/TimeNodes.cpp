/*
 * Finds the time nodes by running the library's buildTimeSchedule ahead of the computation, and
 * adjusts the model until they fit. planSchedule is the entry that changes the model:
 * stepsPerDecade is settled before the period ends are aligned, because the nodes depend on it.
 * scheduleFrom does the trial runs and reports a refusal as an empty table; libraryFirstTime
 * answers that with a later start, planSchedule with fewer steps, and plannedTimeNodes by
 * throwing.
 */
#include "model/TimeNodes.h"

#include <algorithm>
#include <cmath>

#include "model/Capacities.h"
#include "model/ModelFile.h"
#include "model/TimeSchedule.h"
#include "run/StdoutCapture.h"

namespace welltest::app {

namespace {

// Running ends of a well's periods, in the order the library sums them.
std::vector<double> periodEnds(const Well& w) {
    std::vector<double> ends;
    double end = 0.0;
    for (const FlowPeriod& p : w.flowPeriods) ends.push_back(end += p.duration);
    return ends;
}

// The schedule from a given first time; empty when it needs too many nodes.
std::vector<double> scheduleFrom(const Model& model, double firstTime) {
    std::vector<WellRecord> wells(model.wells.size());
    double longest = 0.0;
    for (std::size_t i = 0; i < model.wells.size(); ++i) {
        double total = 0.0;
        wells[i].periodCount = static_cast<int>(model.wells[i].flowPeriods.size());
        for (std::size_t p = 0; p < model.wells[i].flowPeriods.size(); ++p) {
            wells[i].periodDurations[p] = model.wells[i].flowPeriods[p].duration;
            total += model.wells[i].flowPeriods[p].duration;
        }
        longest = std::max(longest, total);
    }
    std::vector<double> table;
    int last = 0;
    {
        StdoutCapture quiet;  // the schedule writes its refusal on standard output
        last = buildTimeSchedule(table, static_cast<int>(wells.size()), wells, model.schedule.stepsPerDecade,
                                 firstTime, longest);
    }
    // last is the index of the final node, so last + 1 entries are kept; 0 is taken as a refusal.
    if (last == 0) return {};
    table.resize(last + 1);
    return table;
}

}  // namespace

double reportedFirstTime(const Model& model) {
    // As the library: e = log10(firstTime) truncated toward zero, f = 10^e.
    const int e = static_cast<int>(std::log10(model.schedule.firstTime));
    // Truncation goes down above 1 and up below it: 50 gives e = 1 and so 10, while 0.05 gives e =
    // -1 and so 0.1.
    return e >= 0 ? std::pow(10.0, e) : 1.0 / std::pow(10.0, -e);
}

bool hasStorage(const Model& model) {
    return std::any_of(model.wells.begin(), model.wells.end(), [](const Well& w) { return w.storage > 0.0; });
}

int startDecades(const Model& model) { return hasStorage(model) ? 1 : kStartDecades; }

TimeSteps defaultTimeSteps(const Model& model) {
    return hasStorage(model) && model.schedule.timeScheme == TimeScheme::bdf2 && !model.schedule.stepsPerDecadeGiven
               ? TimeSteps::adaptive
               : TimeSteps::schedule;
}

int defaultStepsPerDecade(const Model& model) {
    if (hasStorage(model)) return kStorageStepsPerDecade;
    if (model.wells.size() > 1) return kInterferenceStepsPerDecade;
    return kDefaultStepsPerDecade;
}

double libraryFirstTime(const Model& model) {
    // Each pass gives up one decade of lead. Without storage and with a reported time of 0.01 the
    // tries are 0.0001 and 0.001; after that the model's own firstTime is returned untested, so
    // callers still have to check the schedule it gives.
    for (int decades = startDecades(model); decades > 0; --decades) {
        const double early = reportedFirstTime(model) / std::pow(10.0, decades);
        if (!scheduleFrom(model, early).empty()) return early;
    }
    return model.schedule.firstTime;
}

std::vector<double> plannedTimeNodes(const Model& model) {
    std::vector<double> table = scheduleFrom(model, libraryFirstTime(model));
    if (table.empty())
        throw ModelError("schedule", "needs more than the library's " + std::to_string(kTimeNodeCapacity) +
                                         " time nodes; lower stepsPerDecade, raise firstTime or shorten the flow periods");
    return table;
}

void planSchedule(Model& model) {
    if (!model.schedule.stepsPerDecadeGiven) {
        // The model's own default, or the most steps below it that the
        // library's node capacity holds.
        model.schedule.stepsPerDecade = defaultStepsPerDecade(model);
        // For each density libraryFirstTime gives up its lead decades before a step is given up
        // here. The count stops at 1 even if that does not fit, and plannedTimeNodes, called from
        // alignPeriodEnds, then throws.
        while (model.schedule.stepsPerDecade > 1 && scheduleFrom(model, libraryFirstTime(model)).empty())
            --model.schedule.stepsPerDecade;
    }
    if (!model.schedule.timeStepsGiven)
        model.schedule.timeSteps = defaultTimeSteps(model);
    alignPeriodEnds(model);
}

int alignPeriodEnds(Model& model) {
    int moved = 0;
    // Moving an end changes the schedule, so each round plans the nodes afresh; the fixed number
    // of rounds bounds the loop.
    for (int round = 0; round < 4; ++round) {
        const std::vector<double> nodes = plannedTimeNodes(model);
        // The step after the first nonzero node is the yardstick: where growth restarted at a
        // period end, the step that follows has this size to within one part in a million.
        const double smallest = nodes.size() > 2 ? nodes[2] - nodes[1] : 0.0;
        double longest = nodes.back();
        std::vector<double> stuck;
        for (std::size_t k = 1; k + 1 < nodes.size(); ++k) {
            bool isEnd = false;
            // The exact comparison relies on periodEnds adding the durations in the library's
            // order, so that an end used as a node has identical bits.
            for (const Well& w : model.wells)
                for (double e : periodEnds(w)) isEnd |= e == nodes[k];
            if (!isEnd || nodes[k] == longest) continue;
            if (std::fabs((nodes[k + 1] - nodes[k]) - smallest) > 1e-6 * smallest) stuck.push_back(nodes[k]);
        }
        if (stuck.empty()) return moved;
        for (Well& w : model.wells) {
            const std::vector<double> ends = periodEnds(w);
            for (std::size_t p = 0; p < ends.size(); ++p) {
                if (std::find(stuck.begin(), stuck.end(), ends[p]) == stuck.end()) continue;
                const double shift = 1e-9 * ends[p];
                // An end at 1000 h moves 1e-6 h earlier. Giving the same amount to the next period
                // keeps the well's later ends where they were, apart from rounding.
                w.flowPeriods[p].duration -= shift;
                if (p + 1 < w.flowPeriods.size()) w.flowPeriods[p + 1].duration += shift;
                ++moved;
            }
        }
    }
    return moved;
}

}  // namespace welltest::app
