#include <cmath>
#include <filesystem>

#include "commands/Commands.h"
#include "commands/MeshReport.h"
#include "mesh/MeshStore.h"
#include "mesh/MeshedModel.h"
#include "model/ModelFile.h"
#include "output/OutputUnits.h"
#include "output/CheckedFile.h"
#include "output/OutputFolder.h"

namespace welltest::app {

std::string defaultOutputDir(const std::string& inputFile, const std::string& suffix) {
    return (std::filesystem::path("out") / (std::filesystem::path(inputFile).stem().string() + suffix)).string();
}

int meshCommand(const MeshOptions& options, const Console& console) {
    const Model model = readModelFile(options.modelFile);
    OutputFolder folder(options.outputDir.empty() ? defaultOutputDir(options.modelFile, "-mesh") : options.outputDir);
    const std::optional<MeshStore> store = userMeshStore();
    MeshedModel meshed = meshModel(model, store ? &*store : nullptr);
    for (const std::string& note : meshed.notes) console.warning(note);
    const std::vector<std::string> pictures = writeMeshPictures(folder, model, meshed);
    nlohmann::ordered_json summary;
    summary["units"] = unitsJson(model);  // of the model; the mesh is in metres
    summary["model"] = modelToJson(model);
    summary["pictures"] = pictures;
    summary["mesh"] = statisticsToJson(meshed.statistics, meshed.geometry);
    summary["mesh"]["seconds"] = meshed.seconds;
    summary["mesh"]["estimatedNodes"] = std::round(meshed.estimatedNodes);
    writeCheckedFile(folder.file("mesh.json"), summary.dump(2) + "\n");
    writeCheckedFile(folder.file("geometry.in2d"), meshed.geometry.netgenText);
    // The pictures and statistics are complete even for a mesh the library
    // cannot take: keep them, then report.
    folder.commit();
    console.result(meshReportText(model, meshed) + "wrote " + folder.target().string());
    checkMeshForLibrary(meshed.statistics);
    return 0;
}

}  // namespace welltest::app
