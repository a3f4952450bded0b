// A model as the program reads it: parsed and validated by the program's own
// reader, so that a model given from Python is refused with the same message
// as the same model in a file.
#include "Bindings.h"

#include <pybind11/stl.h>

#include "model/InputFile.h"
#include "model/ModelFile.h"

namespace welltest::python {

void bindModel(py::module_& m) {
    // Bytes, as Python's own reading of the file gave them before: the same
    // reader as the program's, capped as it reads.
    m.def("read_model_file", [](const std::string& path) {
        return py::bytes(app::readInputFile(path, "model file", app::kMaxModelFileBytes));
    }, py::arg("path"), "The model file's text, at most 32 MB of a regular file or a named pipe");
    py::class_<app::Model>(m, "NativeModel")
        .def_static("parse", &app::parseModel, py::arg("text"),
                    "The model of a JSON text, validated; raises ModelError naming the field")
        .def("to_json", [](const app::Model& model) { return app::modelToJson(model).dump(); },
             "The model as understood, every default filled in, as JSON text")
        .def_property_readonly("description", [](const app::Model& model) { return model.description; })
        .def_property_readonly("gas", [](const app::Model& model) { return model.fluid.gas; })
        .def_property_readonly("well_names", [](const app::Model& model) {
            std::vector<std::string> names;
            for (const app::Well& w : model.wells) names.push_back(w.name);
            return names;
        });
}

}  // namespace welltest::python
