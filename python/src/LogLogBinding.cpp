// The log-log data of any pressure history, as `welltest loglog` computes
// them: arrays of times (h) and pressures (MPa) in place of its CSV file.
#include "Bindings.h"

#include <cmath>
#include <limits>
#include <sstream>

#include <pybind11/stl.h>

#include "model/ModelFile.h"
#include "output/LogLogData.h"

namespace welltest::python {

namespace {

using Column = py::array_t<double, py::array::c_style | py::array::forcecast>;

std::string numberText(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

std::string shapeText(const Column& a) {
    std::string s = "(";
    for (py::ssize_t k = 0; k < a.ndim(); ++k) s += (k ? ", " : "") + std::to_string(a.shape(k));
    return s + (a.ndim() == 1 ? ",)" : ")");
}

// The history checked as a history file is: one pressure per time, at
// least two points, finite numbers, times that do not go below 0 and rise.
std::vector<DataPoint> historyOf(const Column& times, const Column& pressures) {
    if (times.ndim() != 1) throw app::ModelError("times", "must be one-dimensional (got shape " + shapeText(times) + ")");
    if (pressures.ndim() != 1)
        throw app::ModelError("pressures", "must be one-dimensional (got shape " + shapeText(pressures) + ")");
    if (times.size() != pressures.size())
        throw app::ModelError("pressures", "needs one pressure per time (" + std::to_string(times.size()) + " times, " +
                                               std::to_string(pressures.size()) + " pressures)");
    if (times.size() < 2) throw app::ModelError("times", "needs at least two points");
    const auto t = times.unchecked<1>();
    const auto p = pressures.unchecked<1>();
    std::vector<DataPoint> history;
    for (py::ssize_t i = 0; i < times.size(); ++i) {
        const std::string at = "[" + std::to_string(i) + "]";
        if (!std::isfinite(t(i))) throw app::ModelError("times" + at, "must be a finite number (got " + numberText(t(i)) + ")");
        if (!std::isfinite(p(i)))
            throw app::ModelError("pressures" + at, "must be a finite number (got " + numberText(p(i)) + ")");
        if (t(i) < 0.0) throw app::ModelError("times" + at, "times must not be negative");
        if (i > 0 && !(t(i) > t(i - 1))) throw app::ModelError("times" + at, "times must increase");
        DataPoint point;
        point.x = t(i);
        point.y = p(i);
        history.push_back(point);
    }
    return history;
}

}  // namespace

// Columns of logLogPre's records: Δt, Δp, the derivative (none for the last
// record: NaN, as the program leaves it empty), the pressure and the
// superposition time (NaN where the library has none).
py::dict logLogColumns(const std::vector<DataPoint>& points) {
    const auto extra = [&](std::size_t i, std::size_t k) {
        return points[i].extra.size() > k ? points[i].extra[k] : std::numeric_limits<double>::quiet_NaN();
    };
    py::dict d;
    d["dt"] = vectorArray(points.size(), [&](std::size_t i) { return points[i].x; });
    d["dp"] = vectorArray(points.size(), [&](std::size_t i) { return points[i].y; });
    d["derivative"] = vectorArray(points.size(), [&](std::size_t i) { return points[i].z; });
    d["pressure"] = vectorArray(points.size(), [&](std::size_t i) { return extra(i, 0); });
    d["superposition_time"] = vectorArray(points.size(), [&](std::size_t i) { return extra(i, 1); });
    return d;
}

void bindLogLog(py::module_& m) {
    m.def(
        "loglog",
        [](const Column& times, const Column& pressures, const std::vector<double>& durations,
           const std::vector<double>& rates, int period) {
            const std::vector<DataPoint> history = historyOf(times, pressures);
            const std::vector<app::FlowPeriod> periods = app::flowPeriodsFrom(durations, rates, "durations", "rates");
            const int count = static_cast<int>(periods.size());
            if (period < 1 || period > count)
                throw app::ModelError("period", "must be between 1 and " + std::to_string(count));
            double start = 0.0;
            for (int p = 1; p < period; ++p) start += periods[p - 1].duration;
            // The pressure change is taken from the last point at or before
            // the period's start: there must be one.
            if (history.front().x > start)
                throw app::ModelError("times", "has no point at or before the start of period " + std::to_string(period) +
                                                   " (" + numberText(start) + " h)");
            std::optional<std::vector<DataPoint>> points;
            {
                const py::gil_scoped_release release;
                points = app::logLogOfPeriod(history, periods, period);
            }
            if (!points) throw app::ModelError("times", "has fewer than two points in period " + std::to_string(period));
            return logLogColumns(*points);
        },
        py::arg("times"), py::arg("pressures"), py::arg("durations"), py::arg("rates"), py::arg("period"));
}

}  // namespace welltest::python
