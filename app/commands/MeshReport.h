// Mesh pictures and the mesh statistics as text, shared by `mesh` and `run`.
#pragma once

#include <string>
#include <vector>

#include "mesh/MeshedModel.h"
#include "output/OutputFolder.h"

namespace welltest::app {

// mesh.png/.svg of the whole model and mesh-WELL.png/.svg around each well.
// Returns the names of the files written.
std::vector<std::string> writeMeshPictures(const OutputFolder& folder, const Model& model, const MeshedModel& meshed);

// A few lines for the terminal.
std::string meshReportText(const Model& model, const MeshedModel& meshed);

}  // namespace welltest::app
