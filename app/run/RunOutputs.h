// Everything a simulated model leaves in its output folder: well pressures,
// log-log data and plots, the history plot, the mesh pictures, the optional
// VTK field and summary.json. Shared by `run` and `batch`.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "mesh/MeshedModel.h"
#include "model/Model.h"
#include "output/OutputFolder.h"
#include "output/Summary.h"
#include "run/FieldPictures.h"
#include "run/Simulation.h"

namespace welltest::app {

struct OutputChoices {
    bool vtkField = false;  // pressure of every node at every time node
    bool plots = true;      // log-log, history and mesh pictures (PNG and SVG)
    // Pressure-field pictures at these times (FieldPictures.h); the run kept
    // their fields.
    std::vector<FieldTime> fieldPictures;
    // What answered, for the summary, when it was not the library on a mesh
    // (the analytical engine); null: the library.
    nlohmann::ordered_json engine;
    // The mesh pictures when they were drawn already (they need only the
    // mesh: `run` draws them while the simulation runs): waits for them and
    // gives their files. Empty: drawn here, after the other plots.
    std::function<std::vector<std::string>()> meshPictures;
};

// Writes the outputs into the folder (not yet committed) and returns the
// names of the files written. `times` gets its outputs and total entries
// filled in from `start`. Notes for the user (a well without log-log data)
// go to `note`.
std::vector<std::string> writeRunOutputs(const OutputFolder& folder, const Model& model, const MeshedModel& meshed,
                                         const SimulationResult& result, const OutputChoices& choices,
                                         RunTimes& times, std::chrono::steady_clock::time_point start,
                                         const std::function<void(const std::string&)>& note);

// The same for results without a mesh (the analytical engine): no mesh
// pictures, no VTK field, no mesh block in the summary.
std::vector<std::string> writeRunOutputs(const OutputFolder& folder, const Model& model, const MeshedModel* meshed,
                                         const SimulationResult& result, const OutputChoices& choices,
                                         RunTimes& times, std::chrono::steady_clock::time_point start,
                                         const std::function<void(const std::string&)>& note);

// "W1: 27.1234 MPa at 72 h (from 30.0000 MPa)", one line per well, in the
// model's units ("W1: 3934.0712 psia …").
std::string finalPressuresText(const Model& model, const SimulationResult& result);

}  // namespace welltest::app
