// Solve time of a deconvolution against the number of gauge points: a
// line-source well with skin tested by three drawdowns and two build-ups
// (132 h), M points spread log-evenly after each rate change, 0.0005 MPa of
// noise; the whole solve, the automatic choice of the weight included.
//
//   build/bench/welltest_app_bench --benchmark_filter=Deconvolution
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "deconvolution/Deconvolution.h"
#include "deconvolution/DeconvolutionData.h"

namespace {

using namespace welltest::app;

// Δp per unit rate (MPa per m³/d) of a line source with skin 2: k 50 mD,
// h 10 m, μ 1 mPa·s, B 1.2, φ 0.15, c_t 0.001 1/MPa, r_w 0.1 m.
double unitChange(double t) {
    if (t <= 0.0) return 0.0;
    const double scale = 1.866 * 1.2 / (50.0 * 10.0), tD = 50.0 / (281.46 * 0.15 * 0.001) * t / 0.01;
    return scale * (-0.5 * std::expint(-1.0 / (4.0 * tD)) + 2.0);
}

DeconvolutionData testData(int points) {
    const std::vector<FlowPeriod> periods{{24.0, 100.0}, {24.0, 0.0}, {12.0, 60.0}, {24.0, 120.0}, {48.0, 0.0}};
    std::vector<double> time, pressure;
    std::mt19937 engine(3);
    std::normal_distribution<double> noise(0.0, 0.0005);
    double start = 0.0;
    for (const FlowPeriod& p : periods) {
        const int n = static_cast<int>(std::lround(points * p.duration / 132.0));
        for (int i = 1; i <= n; ++i) {
            const double t = start + p.duration * std::pow(1e-5, 1.0 - static_cast<double>(i) / n);
            double dp = 0.0, q = 0.0, s = 0.0;
            for (const FlowPeriod& r : periods) {
                if (s >= t) break;
                dp += (r.rate - q) * unitChange(t - s);
                q = r.rate;
                s += r.duration;
            }
            time.push_back(t);
            pressure.push_back(30.0 - dp + noise(engine));
        }
        start += p.duration;
    }
    return deconvolutionData(time, pressure, periods, {});
}

void Deconvolution(benchmark::State& state) {
    const DeconvolutionData data = testData(static_cast<int>(state.range(0)));
    std::size_t trials = 0, nodes = 0;
    for (auto _ : state) {
        const welltest::app::Deconvolution d = deconvolve(data, {});
        trials = d.trials.size();
        nodes = d.nodes.size();
        benchmark::DoNotOptimize(d.rms);
    }
    state.counters["points"] = static_cast<double>(data.time.size());
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["weights"] = static_cast<double>(trials);
}
BENCHMARK(Deconvolution)->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
