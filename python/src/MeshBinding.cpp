// A model meshed as `welltest mesh` meshes it, returned as arrays.
#include "Bindings.h"

#include <cmath>
#include <cstdint>

#include "OffThread.h"
#include "mesh/MeshStatistics.h"
#include "model/ModelFile.h"

namespace welltest::python {

py::dict meshToPython(const app::MeshedModel& meshed) {
    const app::MeshData& data = meshed.data;
    const std::size_t ne = data.triangles.size();
    py::array_t<std::int64_t> triangles({static_cast<py::ssize_t>(ne), py::ssize_t{3}});
    py::array_t<std::int64_t> subdomains(static_cast<py::ssize_t>(ne));
    auto t = triangles.mutable_unchecked<2>();
    auto s = subdomains.mutable_unchecked<1>();
    for (std::size_t e = 0; e < ne; ++e) {
        for (int k = 0; k < 3; ++k) t(e, k) = data.triangles[e][k] - 1;  // Netgen numbers nodes from 1
        s(e) = data.subdomains[e];
    }
    py::dict d;
    d["nodes"] = matrixArray(data.nodes.size(), 2, [&](std::size_t i, std::size_t k) {
        return k == 0 ? data.nodes[i].x : data.nodes[i].y;
    });
    d["triangles"] = triangles;
    d["subdomains"] = subdomains;
    auto statistics = app::statisticsToJson(meshed.statistics, meshed.geometry);
    statistics["estimatedNodes"] = std::round(meshed.estimatedNodes);  // as mesh.json gives it
    d["statistics"] = statistics.dump();
    d["seconds"] = meshed.seconds;
    try {
        app::checkMeshForLibrary(meshed.statistics);
        d["problem"] = py::none();
    } catch (const app::ModelError& e) {
        const std::string what = e.what();
        d["problem"] = py::make_tuple(e.path(), e.path().empty() ? what : what.substr(e.path().size() + 2));
    }
    return d;
}

void bindMesh(py::module_& m) {
    m.def(
        "mesh",
        [](const app::Model& model) {
            app::MeshedModel meshed;
            // Netgen cannot be stopped halfway without failing every later
            // meshing in the process: Ctrl-C takes effect once it is done.
            runOffThread([&] { meshed = app::meshModel(model); }, nullptr, nullptr, py::none());
            return meshToPython(meshed);
        },
        py::arg("model"));
}

}  // namespace welltest::python
