// Mesh pictures and the mesh statistics as text, shared by `mesh` and `run`.
#pragma once

#include <string>
#include <vector>

#include "mesh/MeshedModel.h"
#include "output/OutputFolder.h"

namespace welltest::app {

// mesh.png/.svg of the whole model, mesh-WELL.png/.svg around each well
// (framing its nearest features) and, where that is too wide to show a
// vertical well's wellbore, mesh-WELL-wellbore.png/.svg. Returns the names
// of the files written, each SVG without mesh lines said so.
std::vector<std::string> writeMeshPictures(const OutputFolder& folder, const Model& model, const MeshedModel& meshed);

// A few lines for the terminal.
std::string meshReportText(const Model& model, const MeshedModel& meshed);

}  // namespace welltest::app
