// Pictures of the pressure field at times the user chose (`run
// --field-png`): the pressure of every mesh node at the time node nearest
// each time, as colour under the model's features, for the whole model and
// around every well, and the values it was coloured from as a CSV beside.
#pragma once

#include <string>
#include <vector>

#include "mesh/MeshedModel.h"
#include "model/Model.h"
#include "output/OutputFolder.h"
#include "run/Simulation.h"

namespace welltest::app {

struct FieldTime {
    double asked = 0.0;  // h of elapsed time, as the user gave it
    double node = 0.0;   // the reported time node nearest it (h)
};

// The reported time node nearest each asked time, from the model's planned
// schedule (the nodes a run reports whatever its steps). Throws
// std::runtime_error naming the time when one is not after 0 or lies past
// the run's last node.
std::vector<FieldTime> fieldTimes(const Model& model, const std::vector<double>& asked);

// The file stem of a time's pictures: "field-10h", "field-0.5h".
std::string fieldStem(double asked);

// A time node as pictures and the console show it: 4 significant digits.
std::string fieldTimeText(double hours);

// Writes <stem>.png (the whole model), <stem>-<well>.png (around each well)
// and <stem>.csv (x, y in m and the pressure of every node in the run's
// pressure unit) for every time; the run kept those times' fields
// (SimulationSettings::fieldTimes). Returns the names of the files written.
std::vector<std::string> writeFieldPictures(const OutputFolder& folder, const Model& model, const MeshedModel& meshed,
                                            const SimulationResult& result, const std::vector<FieldTime>& times);

}  // namespace welltest::app
