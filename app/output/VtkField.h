// The pressure field of every time node as VTK XML unstructured grids (one
// .vtu per time node, raw binary appended data) and a .pvd index that
// ParaView opens as a time series.
#pragma once

#include <filesystem>
#include <vector>

#include <welltest/records.h>

#include "mesh/MeshData.h"
#include "model/UnitSystem.h"

namespace welltest::app {

// Writes folder/pressure-NNNN.vtu for the slices at the given rows (in
// order, numbered from 0) and folder/pressure.pvd. Returns the number of
// files written. Coordinates and pressures are written in `units`; a
// pressure unit given names the field ("pressure (psia)"), otherwise it is
// "pressure" (metric, MPa).
int writeVtkField(const std::filesystem::path& folder, const MeshData& mesh, const std::vector<TimeSlice>& slices,
                  const std::vector<std::size_t>& rows, UnitSystem units = UnitSystem::metric,
                  const std::string& pressureUnit = "");

}  // namespace welltest::app
