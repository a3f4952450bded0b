// The pressure field of every time node as VTK XML unstructured grids (one
// .vtu per time node, raw binary appended data) and a .pvd index that
// ParaView opens as a time series.
#pragma once

#include <filesystem>
#include <vector>

#include <welltest/records.h>

#include "mesh/MeshData.h"

namespace welltest::app {

// Writes folder/pressure-NNNN.vtu for every slice and folder/pressure.pvd.
// Returns the number of files written.
int writeVtkField(const std::filesystem::path& folder, const MeshData& mesh, const std::vector<TimeSlice>& slices);

}  // namespace welltest::app
