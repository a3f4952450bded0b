/*
 * Shows one finished mesh in two ways, as picture files and as lines of text. The pictures go from
 * the whole model to each well and, where a window for it exists, to the wellbore, all through one
 * helper that draws, checks and records. Both functions walk the wells by index and rely on the
 * model, the statistics and the geometry listing them in the same order.
 */
#include "commands/MeshReport.h"

#include <cstdio>

#include "output/CheckedFile.h"
#include "plot/MeshPlot.h"

namespace welltest::app {

std::vector<std::string> writeMeshPictures(const OutputFolder& folder, const Model& model, const MeshedModel& meshed) {
    std::vector<std::string> files;
    const MeshStatistics& st = meshed.statistics;
    // Draws one window, checks the files and then records the PNG and SVG names, so a picture that
    // fails its check is not listed.
    auto picture = [&](const std::string& name, const std::string& title, const Window& window) {
        const MeshPicture p = plotMesh(folder.file(name), title, model, meshed.geometry, meshed.data, window);
        checkPictures(folder.file(name));
        files.push_back(name + ".png");
        // An SVG without mesh lines is listed with a remark behind its name, so the returned
        // strings are meant for reading and are not all plain file names.
        files.push_back(p.svgMeshLines ? name + ".svg"
                                       : name + ".svg (features only: " + std::to_string(p.nodesInWindow) +
                                             " nodes in view, over " + std::to_string(kSvgMeshLineNodeLimit) +
                                             "; the mesh lines are in " + name + ".png)");
    };
    // Reused for each title; the helper takes a std::string, so every call works on its own copy.
    char title[160];
    std::snprintf(title, sizeof title, "Mesh: %d nodes, %d elements", st.nodes, st.elements);
    picture("mesh", title, modelWindow(meshed.geometry));
    for (std::size_t i = 0; i < model.wells.size(); ++i) {
        const std::string& well = model.wells[i].name;
        std::snprintf(title, sizeof title, "Mesh around %s: %d production nodes", well.c_str(), st.wells[i].productionNodes);
        picture("mesh-" + well, title, wellWindow(model, meshed.geometry, i));
        // An empty result means no separate wellbore picture for this well.
        if (const auto close = wellboreWindow(model, meshed.geometry, i)) {
            std::snprintf(title, sizeof title, "Wellbore of %s", well.c_str());
            picture("mesh-" + well + "-wellbore", title, *close);
        }
    }
    return files;
}

std::string meshReportText(const Model& model, const MeshedModel& meshed) {
    const MeshStatistics& st = meshed.statistics;
    const Geometry& g = meshed.geometry;
    std::string out;
    char line[256];
    std::snprintf(line, sizeof line, "mesh: %d nodes (%.0f estimated before meshing), %d elements, %zu sub-domains (%.2f s)\n",
                  st.nodes, meshed.estimatedNodes, st.elements, g.subdomains.size(), meshed.seconds);
    out += line;
    // Sub-domains are printed from 1 but stored from 0: the entry elementsPerSubdomain[0] appears
    // as sub-domain 1.
    for (std::size_t d = 0; d < g.subdomains.size(); ++d) {
        std::snprintf(line, sizeof line, "  sub-domain %zu  %-24s %7d elements  k x %-10.4g storage x %.4g\n", d + 1,
                      g.subdomains[d].label.c_str(), st.elementsPerSubdomain[d], g.subdomains[d].permeabilityMultiplier,
                      g.subdomains[d].storageMultiplier);
        out += line;
    }
    // The index i must mean the same well in st.wells, g.wells and model.wells, as one printed
    // line mixes all three.
    for (std::size_t i = 0; i < st.wells.size(); ++i) {
        const WellGeometry& wg = g.wells[i];
        std::snprintf(line, sizeof line, "  well %-10s %s, %d production nodes", st.wells[i].name.c_str(),
                      wellKindName(model.wells[i].kind), st.wells[i].productionNodes);
        out += line;
        // At most one remark follows: a ring takes precedence, and only without one is the hole
        // radius of a vertical well compared with the model's. The comparison is exact, so any
        // difference between the two radii is reported.
        if (wg.ringRadius > 0.0) {
            std::snprintf(line, sizeof line, ", damaged ring to %.3g m at k_s/k = %.4g", wg.ringRadius, wg.ringPermeabilityRatio);
            out += line;
        } else if (model.wells[i].kind == WellKind::vertical && wg.holeRadius != model.wells[i].radius) {
            std::snprintf(line, sizeof line, ", effective wellbore radius %.4g m", wg.holeRadius);
            out += line;
        }
        // Ends the line here because the remark is optional and the pieces above carry no newline.
        out += '\n';
    }
    std::snprintf(line, sizeof line,
                  "  boundary: %d nodes; widest matrix row %d entries (library: 40); smallest angle (outside barriers) %.1f° at (%.6g, %.6g)\n",
                  st.boundaryNodes, st.maxNeighbours, st.minAngleDegrees, st.minAngleAt.x, st.minAngleAt.y);
    out += line;
    return out;
}

}  // namespace welltest::app
