// Deconvolution as `welltest deconvolve` computes it, on numpy arrays: a
// gauge's times and pressures and the flow periods as lists, the unit-rate
// response, the pressure match and the rates back as numpy arrays, and the
// results as the JSON the command writes. Nothing is written.
#include "Bindings.h"

#include <cmath>
#include <optional>

#include <pybind11/stl.h>

#include "data/FlowPeriodLists.h"
#include "deconvolution/Deconvolution.h"
#include "deconvolution/DeconvolutionData.h"
#include "deconvolution/DeconvolutionResults.h"
#include "model/ModelFile.h"

namespace welltest::python {

namespace {

using Column = py::array_t<double, py::array::c_style | py::array::forcecast>;

std::vector<double> column(const Column& a, const char* name) {
    if (a.ndim() != 1) throw app::ModelError(name, "must be one-dimensional");
    return std::vector<double>(a.data(), a.data() + a.size());
}

}  // namespace

void bindDeconvolution(py::module_& m) {
    m.def(
        "deconvolve",
        [](const Column& time, const Column& pressure, const std::string& durations, const std::string& rates,
           const std::vector<int>& periods, std::optional<double> initialPressure, std::optional<double> regularisation,
           bool rateErrors, int referencePeriod, double nodesPerCycle, std::optional<double> noise) {
            const std::vector<double> t = column(time, "time"), p = column(pressure, "pressure");
            if (t.size() != p.size())
                throw app::ModelError("pressure", "needs one value per time (" + std::to_string(t.size()) + " times, " +
                                                      std::to_string(p.size()) + " pressures)");
            app::DeconvolutionSettings s;
            s.initialPressure = initialPressure;
            s.regularisation = regularisation;
            s.rateErrors = rateErrors;
            s.referencePeriod = referencePeriod;
            s.nodesPerLogCycle = nodesPerCycle;
            s.noise = noise;
            app::DeconvolutionData data;
            app::Deconvolution d;
            {
                const py::gil_scoped_release release;
                data = app::deconvolutionData(t, p, app::flowPeriodsFromLists(durations, rates), periods, "periods",
                                              "durations/rates");
                d = app::deconvolve(data, s);
            }
            const app::ResponseSeries series = app::responseSeries(d);
            py::dict r;
            r["time"] = vectorArray(series.time);
            r["unit_change"] = vectorArray(series.change);
            r["unit_derivative"] = vectorArray(series.derivative);
            r["node_time"] = vectorArray(d.nodes.size(), [&](std::size_t i) { return std::exp(d.nodes[i]); });
            r["node_log_derivative"] = vectorArray(d.g);
            r["initial_pressure"] = d.initialPressure;
            r["initial_pressure_fitted"] = d.initialPressureFitted;
            r["measured_rates"] = vectorArray(d.measuredRates);
            r["rates"] = vectorArray(d.rates);
            r["rate_corrected"] = std::vector<bool>(d.rateCorrected.begin(), d.rateCorrected.end());
            r["reference_period"] = d.referencePeriod;
            r["regularisation"] = d.lambda;
            r["regularisation_choice"] = d.lambdaChoice;
            r["noise"] = d.noise;
            r["noise_source"] = d.noiseSource;
            r["residual_noise"] = d.residualNoise;
            r["rms"] = d.rms;
            r["periods"] = data.chosen;
            r["fitted_time"] = vectorArray(data.time);
            r["measured_pressure"] = vectorArray(data.pressure);
            r["reconstructed_pressure"] = vectorArray(d.fitted);
            r["fitted_period"] = std::vector<int>(data.period.begin(), data.period.end());
            r["results"] = app::deconvolutionJson(data, d).dump();
            r["text"] = app::deconvolutionText(data, d);
            r["notes"] = d.notes;
            r["warnings"] = d.warnings;
            return r;
        },
        py::arg("time"), py::arg("pressure"), py::arg("durations"), py::arg("rates"), py::arg("periods"),
        py::arg("initial_pressure"), py::arg("regularisation"), py::arg("rate_errors"), py::arg("reference_period"),
        py::arg("nodes_per_cycle"), py::arg("noise"));
}

}  // namespace welltest::python
