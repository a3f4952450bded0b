/*
 * Defines the extension module _welltest: sets its documentation and version, then has each
 * binding function register its part on the module.
 */
#include "Bindings.h"
#include "output/ProgramVersion.h"

PYBIND11_MODULE(_welltest, m) {
    using namespace welltest::python;
    m.doc() = "welltest's program code for the Python module; use the package welltest";
    m.attr("program_version") = welltest::app::programVersion();
    bindErrors(m);
    bindModel(m);
    bindMesh(m);
    bindRun(m);
    bindLogLog(m);
    bindGas(m);
    bindData(m);
    bindMatch(m);
    bindDeconvolution(m);
}
