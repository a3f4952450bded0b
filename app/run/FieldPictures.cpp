/*
 * Matches each time the user asked for to the nearest time node the run reports, then draws the
 * pressure field stored at that node. fieldTimes needs only the model, so the choice can be made
 * before any result exists; writeFieldPictures takes those pairs afterwards and looks up the
 * stored slice for each. The asked time names the files, while the node selects the data. One
 * converted field per time feeds both the CSV and the pictures, so their values agree.
 */
#include "run/FieldPictures.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "model/TimeNodes.h"
#include "output/CheckedFile.h"
#include "output/NumberText.h"
#include "output/OutputUnits.h"
#include "plot/MeshPlot.h"

namespace welltest::app {

std::vector<FieldTime> fieldTimes(const Model& model, const std::vector<double>& asked) {
    const std::vector<double> planned = plannedTimeNodes(model);
    // The nodes a run reports (ReportedResults): those from the first
    // reported time on.
    const double first = reportedFirstTime(model) * (1.0 - 1e-9);
    std::vector<double> nodes;
    for (double t : planned)
        if (t >= first) nodes.push_back(t);
    if (nodes.empty()) throw std::runtime_error("--field-png: the run reports no time node");
    const double last = nodes.back();
    std::vector<FieldTime> out;
    for (double t : asked) {
        // Written as !(t > 0.0) so that a NaN is refused too; t <= 0.0 would let it through.
        if (!(t > 0.0) || t > last * (1.0 + 1e-9))
            throw std::runtime_error("--field-png " + shortest(t) + ": outside the run, whose time nodes go from " +
                                     shortest(nodes.front()) + " to " + shortest(last) +
                                     " h of elapsed time; give times in that range");
        // The strict comparison keeps the node met first on a tie: with nodes 1, 2 and 4, an asked
        // 3 gives 2.
        double nearest = nodes.front();
        for (double n : nodes)
            if (std::abs(n - t) < std::abs(nearest - t)) nearest = n;
        out.push_back({t, nearest});
    }
    return out;
}

std::string fieldStem(double asked) { return "field-" + shortest(asked) + "h"; }

// For display only, since close nodes can read alike: 12.3456 gives 12.35 and 123456 gives
// 1.235e+05.
std::string fieldTimeText(double hours) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", hours);
    return text;
}

std::vector<std::string> writeFieldPictures(const OutputFolder& folder, const Model& model, const MeshedModel& meshed,
                                            const SimulationResult& result, const std::vector<FieldTime>& times) {
    std::vector<std::string> files;
    const MeshData& mesh = meshed.data;
    const std::string unit = model.units == UnitSystem::metric ? "MPa" : outputUnits(model).pressure;
    for (const FieldTime& ft : times) {
        const TimeSlice* slice = nullptr;
        // Slices without pressures are passed over, and the relative tolerance allows for rounding
        // between the planned node and the time the run stored.
        for (const TimeSlice& s : result.slices)
            if (!s.pressures.empty() && std::abs(s.time - ft.node) <= 1e-9 * ft.node) slice = &s;
        // The size must match because the CSV loop below pairs value k with mesh node k.
        if (!slice || slice->pressures.size() != mesh.nodes.size())
            throw std::runtime_error("--field-png " + shortest(ft.asked) + ": the run kept no field at " +
                                     shortest(ft.node) + " h");
        MeshField field;
        field.values.reserve(slice->pressures.size());
        for (double p : slice->pressures) field.values.push_back(reportedPressure(p, model));
        // Taken once over the whole field, which the well pictures share, rather than again for
        // each window.
        field.scale = colourScaleOf(field.values, false);
        field.label = "pressure (" + unit + ")";
        // Built from the asked time, so two asked times that fall on one node still get separate
        // files.
        const std::string stem = fieldStem(ft.asked);

        std::string csv = "x (m),y (m),pressure (" + unit + ")\n";
        for (std::size_t k = 0; k < mesh.nodes.size(); ++k)
            csv += shortest(mesh.nodes[k].x) + "," + shortest(mesh.nodes[k].y) + "," + shortest(field.values[k]) + "\n";
        writeCheckedFile(folder.file(stem + ".csv"), csv);
        files.push_back(stem + ".csv");

        char title[200];
        // A long well name cuts the title at 199 characters; the file name keeps it whole.
        std::snprintf(title, sizeof title, "Pressure at %s h (time node nearest %s h)", fieldTimeText(ft.node).c_str(),
                      shortest(ft.asked).c_str());
        const FigureFormats png{true, false};
        plotMesh(folder.file(stem), title, model, meshed.geometry, mesh, modelWindow(meshed.geometry), &field, png);
        checkWrittenPicture(folder.file(stem + ".png"));
        files.push_back(stem + ".png");
        for (std::size_t i = 0; i < model.wells.size(); ++i) {
            const std::string name = stem + "-" + model.wells[i].name;
            std::snprintf(title, sizeof title, "Pressure around %s at %s h", model.wells[i].name.c_str(),
                          fieldTimeText(ft.node).c_str());
            plotMesh(folder.file(name), title, model, meshed.geometry, mesh, wellWindow(model, meshed.geometry, i),
                     &field, png);
            checkWrittenPicture(folder.file(name + ".png"));
            files.push_back(name + ".png");
        }
    }
    return files;
}

}  // namespace welltest::app
