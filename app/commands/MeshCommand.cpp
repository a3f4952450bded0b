/*
 * Meshes a model without running it and writes the pictures, the statistics and the geometry into
 * an output folder. A mesh that fails the library's check still goes through all of the output:
 * the refusal is held back, recorded in mesh.json and thrown once the folder is committed.
 */
#include <cmath>
#include <filesystem>
#include <optional>

#include "commands/Commands.h"
#include "output/ProgramVersion.h"
#include "commands/MeshReport.h"
#include "mesh/MeshStore.h"
#include "mesh/MeshedModel.h"
#include "model/ModelFile.h"
#include "output/OutputUnits.h"
#include "output/CheckedFile.h"
#include "output/OutputFolder.h"

namespace welltest::app {

// Only the last extension is dropped, and the input's own folder plays no part: wells/a.json with
// "-mesh" gives out/a-mesh, as does any other a.json.
std::string defaultOutputDir(const std::string& inputFile, const std::string& suffix) {
    return (std::filesystem::path("out") / (std::filesystem::path(inputFile).stem().string() + suffix)).string();
}

int meshCommand(const MeshOptions& options, const Console& console) {
    const Model model = readModelFile(options.modelFile);
    OutputFolder folder(options.outputDir.empty() ? defaultOutputDir(options.modelFile, "-mesh") : options.outputDir);
    const std::optional<MeshStore> store = userMeshStore();
    MeshedModel meshed = meshModel(model, store ? &*store : nullptr);
    for (const std::string& note : meshed.notes) console.warning(note);
    // A mesh the library cannot take is drawn all the same, for a look, but
    // its folder says it was refused: it must not pass for a mesh to run.
    std::optional<ModelError> refused;
    try {
        checkMeshForLibrary(meshed.statistics);
    } catch (const ModelError& e) {
        refused = e;
    }
    const std::vector<std::string> pictures = writeMeshPictures(folder, model, meshed);
    nlohmann::ordered_json summary;
    // Entered first because ordered_json keeps the order of insertion: the refusal then heads the
    // file.
    if (refused) summary["refused"] = std::string(refused->what()) + "; welltest run refuses this mesh";
    summary["units"] = unitsJson(model);  // of the model; the mesh is in metres
    summary["model"] = modelToJson(model);
    summary["pictures"] = pictures;
    summary["mesh"] = statisticsToJson(meshed.statistics, meshed.geometry);
    summary["mesh"]["seconds"] = meshed.seconds;
    summary["mesh"]["estimatedNodes"] = std::round(meshed.estimatedNodes);
    writeCheckedFile(folder.file("mesh.json"), withProgramVersion(summary).dump(2) + "\n");
    writeCheckedFile(folder.file("geometry.in2d"), meshed.geometry.netgenText);
    folder.commit();
    console.result(meshReportText(model, meshed) + "wrote " + folder.target().string() +
                   (refused ? " (a refused mesh, drawn for a look: mesh.json says why)" : ""));
    // Comes after the commit so that the drawn files are kept, while the command still ends in the
    // error instead of returning 0.
    if (refused) throw *refused;
    return 0;
}

}  // namespace welltest::app
