// The program's errors as Python exceptions: an invalid model or argument
// (app::ModelError) becomes welltest.ModelError, a ValueError carrying the
// field's path; anything else keeps pybind11's translation (RuntimeError for
// std::runtime_error).
#include "Bindings.h"

#include "model/ModelFile.h"

namespace welltest::python {

void bindErrors(py::module_&) {
    py::register_exception_translator([](std::exception_ptr failure) {
        try {
            if (failure) std::rethrow_exception(failure);
        } catch (const app::ModelError& e) {
            // what() is "path: problem", or the problem alone.
            const std::string what = e.what();
            const std::string problem = e.path().empty() ? what : what.substr(e.path().size() + 2);
            const py::object type = py::module_::import("welltest._errors").attr("ModelError");
            const py::object error = type(e.path(), problem);
            PyErr_SetObject(type.ptr(), error.ptr());
        }
    });
}

}  // namespace welltest::python
