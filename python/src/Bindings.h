// The extension module welltest._welltest: the program's model reader,
// meshing, runs, log-log data, gas properties, measured data and matching,
// bound for the pure-Python layer in python/welltest, which gives them
// their public form.
#pragma once

#include <cstddef>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <welltest/records.h>

#include "mesh/MeshedModel.h"

namespace welltest::python {

namespace py = pybind11;

void bindErrors(py::module_& m);
void bindModel(py::module_& m);
void bindMesh(py::module_& m);
void bindRun(py::module_& m);
void bindLogLog(py::module_& m);
void bindGas(py::module_& m);
void bindData(py::module_& m);
void bindMatch(py::module_& m);
void bindDeconvolution(py::module_& m);

// Nodes (N × 2), triangles (M × 3, node indices from 0), their sub-domains,
// the mesh statistics as JSON text, the meshing time, and what keeps the
// library from taking the mesh: None, or (path, problem).
py::dict meshToPython(const app::MeshedModel& meshed);

// The columns of logLogPre's records for one flow period: dt, dp,
// derivative, pressure, superposition_time.
py::dict logLogColumns(const std::vector<DataPoint>& points);

// A new float64 array of the shape, filled by at(i) or at(i, j).
template <class At>
py::array_t<double> vectorArray(std::size_t n, At at) {
    py::array_t<double> a(static_cast<py::ssize_t>(n));
    auto v = a.mutable_unchecked<1>();
    for (std::size_t i = 0; i < n; ++i) v(i) = at(i);
    return a;
}

template <class At>
py::array_t<double> matrixArray(std::size_t rows, std::size_t columns, At at) {
    py::array_t<double> a({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(columns)});
    auto v = a.mutable_unchecked<2>();
    for (std::size_t i = 0; i < rows; ++i)
        for (std::size_t j = 0; j < columns; ++j) v(i, j) = at(i, j);
    return a;
}

inline py::array_t<double> vectorArray(const std::vector<double>& values) {
    return vectorArray(values.size(), [&](std::size_t i) { return values[i]; });
}

}  // namespace welltest::python
