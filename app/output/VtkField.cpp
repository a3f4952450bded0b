/*
 * Writes the pressure field as one VTK unstructured-grid file per chosen time slice, plus a .pvd
 * collection that ties the files to their times. The mesh is converted once and its arrays are
 * repeated in every file, while the pressures are converted slice by slice. Each file is an XML
 * head followed by raw binary blocks, and the head finds the blocks by byte offsets, so the data
 * are assembled before the head is written.
 */
#include "output/VtkField.h"

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "output/NumberText.h"
#include "output/CheckedFile.h"

namespace welltest::app {

namespace {

// One block of appended data: its byte count, then the bytes.
template <class T>
void appendBlock(std::string& data, const std::vector<T>& values) {
    // The count is 64 bits wide to match header_type="UInt64" in the file head. Values go out in
    // memory order, which agrees with the declared LittleEndian on a little-endian machine.
    const std::uint64_t bytes = values.size() * sizeof(T);
    data.append(reinterpret_cast<const char*>(&bytes), sizeof bytes);
    data.append(reinterpret_cast<const char*>(values.data()), bytes);
}

// The mesh as the flat arrays VTK expects. The element types must match the DataArray types named
// in the head: Float64, Int32 and UInt8.
struct Grid {
    std::vector<double> points;
    std::vector<std::int32_t> connectivity, offsets, subdomains;
    std::vector<std::uint8_t> types;
};

Grid gridOf(const MeshData& mesh, UnitSystem units) {
    Grid g;
    for (const Point& p : mesh.nodes) {
        g.points.push_back(fromMetric(p.x, Quantity::length, units));
        g.points.push_back(fromMetric(p.y, Quantity::length, units));
        // VTK points have three coordinates; the flat mesh lies at z = 0.
        g.points.push_back(0.0);
    }
    for (std::size_t e = 0; e < mesh.triangles.size(); ++e) {
        // Mesh triangles number their nodes from 1, VTK from 0: (1, 2, 3) becomes (0, 1, 2).
        for (int k = 0; k < 3; ++k) g.connectivity.push_back(mesh.triangles[e][k] - 1);
        // An offset is where a cell's nodes end in the connectivity: 3 for the first triangle, 6
        // for the second.
        g.offsets.push_back(static_cast<std::int32_t>(3 * (e + 1)));
        g.types.push_back(5);  // VTK_TRIANGLE
        g.subdomains.push_back(mesh.subdomains[e]);
    }
    return g;
}

}  // namespace

// `rows` picks the slices to write, by index. Returns the number of files written, the collection
// included.
int writeVtkField(const std::filesystem::path& folder, const MeshData& mesh, const std::vector<TimeSlice>& slices,
                  const std::vector<std::size_t>& rows, UnitSystem units, const std::string& pressureUnit) {
    std::filesystem::create_directories(folder);
    const Grid g = gridOf(mesh, units);
    const std::string field = pressureUnit.empty() ? "pressure" : "pressure (" + pressureUnit + ")";
    std::vector<double> pressures;
    const std::size_t np = mesh.nodes.size(), ne = mesh.triangles.size();
    std::string pvd = "<?xml version=\"1.0\"?>\n<VTKFile type=\"Collection\" version=\"0.1\" byte_order=\"LittleEndian\">\n  <Collection>\n";
    int written = 0;
    for (std::size_t j = 0; j < rows.size(); ++j) {
        // at() throws on a row outside the slices.
        const TimeSlice& s = slices.at(rows[j]);
        // The head announces one pressure per mesh node, so a different count would give an
        // unreadable file.
        if (s.pressures.size() != np) throw std::runtime_error("a time slice does not match the mesh");
        std::string data;
        std::vector<std::uint64_t> offsets;
        auto block = [&](const auto& values) {
            // The offset is where the block's byte count begins. With 4 nodes and 2 triangles the
            // pressures take 8 + 32 bytes, so the subdomains start at 40; they take 8 + 8, so the
            // points start at 56.
            offsets.push_back(data.size());
            appendBlock(data, values);
        };
        pressures.resize(s.pressures.size());
        for (std::size_t k = 0; k < pressures.size(); ++k) pressures[k] = fromMetric(s.pressures[k], Quantity::pressure, units);
        // The order of these calls fixes the meaning of offsets[0] to offsets[5] in the head; a
        // block added or moved here needs its index changed there.
        block(pressures);
        block(g.subdomains);
        block(g.points);
        block(g.connectivity);
        block(g.offsets);
        block(g.types);
        char name[64];
        // Numbered by position in `rows`, not by slice: rows 3 and 10 give pressure-0000.vtu and
        // pressure-0001.vtu.
        std::snprintf(name, sizeof name, "pressure-%04zu.vtu", j);
        std::ostringstream head;
        // The underscore that ends the head marks the start of the raw data, and offsets count
        // from the byte after it. Nothing may come between it and the first block.
        head << "<?xml version=\"1.0\"?>\n"
                "<VTKFile type=\"UnstructuredGrid\" version=\"1.0\" byte_order=\"LittleEndian\" header_type=\"UInt64\">\n"
                "  <UnstructuredGrid>\n"
                "    <FieldData>\n"
                "      <DataArray type=\"Float64\" Name=\"TimeValue\" NumberOfTuples=\"1\" format=\"ascii\">"
             << shortest(s.time)  // the time of wells.csv, to the last digit
             << "</DataArray>\n"
                "    </FieldData>\n"
                "    <Piece NumberOfPoints=\""
             << np << "\" NumberOfCells=\"" << ne
             << "\">\n"
                "      <PointData Scalars=\""
             << field
             << "\">\n"
                "        <DataArray type=\"Float64\" Name=\""
             << field
             << "\" format=\"appended\" offset=\""
             << offsets[0]
             << "\"/>\n"
                "      </PointData>\n"
                "      <CellData Scalars=\"subdomain\">\n"
                "        <DataArray type=\"Int32\" Name=\"subdomain\" format=\"appended\" offset=\""
             << offsets[1]
             << "\"/>\n"
                "      </CellData>\n"
                "      <Points>\n"
                "        <DataArray type=\"Float64\" NumberOfComponents=\"3\" format=\"appended\" offset=\""
             << offsets[2]
             << "\"/>\n"
                "      </Points>\n"
                "      <Cells>\n"
                "        <DataArray type=\"Int32\" Name=\"connectivity\" format=\"appended\" offset=\""
             << offsets[3]
             << "\"/>\n"
                "        <DataArray type=\"Int32\" Name=\"offsets\" format=\"appended\" offset=\""
             << offsets[4]
             << "\"/>\n"
                "        <DataArray type=\"UInt8\" Name=\"types\" format=\"appended\" offset=\""
             << offsets[5]
             << "\"/>\n"
                "      </Cells>\n"
                "    </Piece>\n"
                "  </UnstructuredGrid>\n"
                "  <AppendedData encoding=\"raw\">\n   _";
        CheckedFile out(folder / name);
        out.write(head.str());
        out.write(data);
        out.write("\n  </AppendedData>\n</VTKFile>\n");
        out.close();
        // The name is relative, as the collection lies in the same folder.
        pvd += "    <DataSet timestep=\"" + shortest(s.time) + "\" group=\"\" part=\"0\" file=\"" + name + "\"/>\n";
        ++written;
    }
    pvd += "  </Collection>\n</VTKFile>\n";
    // Written last, so the collection refers to files that have already been closed.
    writeCheckedFile(folder / "pressure.pvd", pvd);
    return written + 1;
}

}  // namespace welltest::app
