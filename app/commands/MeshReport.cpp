#include "commands/MeshReport.h"

#include <cstdio>

#include "plot/MeshPlot.h"

namespace welltest::app {

std::vector<std::string> writeMeshPictures(const OutputFolder& folder, const Model& model, const MeshedModel& meshed) {
    std::vector<std::string> files;
    const MeshStatistics& st = meshed.statistics;
    char title[160];
    std::snprintf(title, sizeof title, "Mesh: %d nodes, %d elements", st.nodes, st.elements);
    plotMesh(folder.file("mesh"), title, model, meshed.geometry, meshed.data, modelWindow(meshed.geometry));
    files.insert(files.end(), {"mesh.png", "mesh.svg"});
    for (std::size_t i = 0; i < model.wells.size(); ++i) {
        const std::string name = "mesh-" + model.wells[i].name;
        std::snprintf(title, sizeof title, "Mesh around %s: %d production nodes", model.wells[i].name.c_str(),
                      st.wells[i].productionNodes);
        plotMesh(folder.file(name), title, model, meshed.geometry, meshed.data, wellWindow(model, meshed.geometry, i));
        files.push_back(name + ".png");
        files.push_back(name + ".svg");
    }
    return files;
}

std::string meshReportText(const Model& model, const MeshedModel& meshed) {
    const MeshStatistics& st = meshed.statistics;
    const Geometry& g = meshed.geometry;
    std::string out;
    char line[256];
    std::snprintf(line, sizeof line, "mesh: %d nodes, %d elements, %zu sub-domains (%.2f s)\n", st.nodes, st.elements,
                  g.subdomains.size(), meshed.seconds);
    out += line;
    for (std::size_t d = 0; d < g.subdomains.size(); ++d) {
        std::snprintf(line, sizeof line, "  sub-domain %zu  %-24s %7d elements  k x %-10.4g storage x %.4g\n", d + 1,
                      g.subdomains[d].label.c_str(), st.elementsPerSubdomain[d], g.subdomains[d].permeabilityMultiplier,
                      g.subdomains[d].storageMultiplier);
        out += line;
    }
    for (std::size_t i = 0; i < st.wells.size(); ++i) {
        const WellGeometry& wg = g.wells[i];
        std::snprintf(line, sizeof line, "  well %-10s %s, %d production nodes", st.wells[i].name.c_str(),
                      wellKindName(model.wells[i].kind), st.wells[i].productionNodes);
        out += line;
        if (wg.ringRadius > 0.0) {
            std::snprintf(line, sizeof line, ", damaged ring to %.3g m at k_s/k = %.4g", wg.ringRadius, wg.ringPermeabilityRatio);
            out += line;
        } else if (model.wells[i].kind == WellKind::vertical && wg.holeRadius != model.wells[i].radius) {
            std::snprintf(line, sizeof line, ", effective wellbore radius %.4g m", wg.holeRadius);
            out += line;
        }
        out += '\n';
    }
    std::snprintf(line, sizeof line,
                  "  boundary: %d nodes; widest matrix row %d entries (library: 40); smallest angle (outside barriers) %.1f° at (%.6g, %.6g)\n",
                  st.boundaryNodes, st.maxNeighbours, st.minAngleDegrees, st.minAngleAt.x, st.minAngleAt.y);
    out += line;
    return out;
}

}  // namespace welltest::app
