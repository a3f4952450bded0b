#include "model/TimeNodes.h"

#include "model/Capacities.h"
#include "model/ModelFile.h"
#include "model/TimeSchedule.h"
#include "run/StdoutCapture.h"

namespace welltest::app {

std::vector<double> plannedTimeNodes(const Model& model) {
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
                                 model.schedule.firstTime, longest);
    }
    if (last == 0)
        throw ModelError("schedule", "needs more than the library's " + std::to_string(kTimeNodeCapacity) +
                                         " time nodes; lower stepsPerDecade, raise firstTime or shorten the flow periods");
    table.resize(last + 1);
    return table;
}

}  // namespace welltest::app
