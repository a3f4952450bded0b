// Costs of the gas subsystem: one pseudo-pressure integral, one bisection,
// and the back-conversion of a 20000-node, 200-time-node history by the
// top-down scan and by the fast lookup.
#include <benchmark/benchmark.h>

#include <vector>

#include "gas/PseudoPressure.h"
#include "gas/PseudoPressureHistory.h"
#include "support/GasCompositions.h"

using namespace welltest;

namespace {

constexpr double kTemperature = 90;
constexpr int kNodes = 20000;
constexpr int kTimeNodes = 200;

void pseudoPressureIntegral(benchmark::State& state) {
    const GasComposition gas = welltest::test::sourGas();
    ReservoirParams r;
    r.initialPressure = 30;
    for (auto _ : state) benchmark::DoNotOptimize(gasPseudoPressure(gas, r, 30, kTemperature));
}
BENCHMARK(pseudoPressureIntegral)->Unit(benchmark::kMillisecond);

void bisection(benchmark::State& state) {
    const GasComposition gas = welltest::test::sourGas();
    ReservoirParams r;
    r.initialPressure = 30;
    const double m0 = gasPseudoPressure(gas, r, 30, kTemperature);
    for (auto _ : state) benchmark::DoNotOptimize(gasPressureFromPseudo(gas, r, m0 + 100, kTemperature));
}
BENCHMARK(bisection)->Unit(benchmark::kMillisecond);

// A synthetic history of pseudo-pressures between `lowest` and `highest`
// fractions of the table's top, varying over nodes and time.
std::vector<std::vector<double>> syntheticHistory(const PseudoPressureTable& table, double lowest, double highest) {
    const double top = table.pseudoPressure[kPseudoPressureTableSize - 1];
    std::vector<std::vector<double>> history(kTimeNodes, std::vector<double>(kNodes + 1));
    for (int j = 0; j < kTimeNodes; ++j)
        for (int n = 1; n <= kNodes; ++n) {
            const double s = ((n * 7919 + j * 104729) % 100003) / 100003.0;
            history[j][n] = top * (lowest + (highest - lowest) * s);
        }
    return history;
}

template <bool fast>
void backConversion(benchmark::State& state) {
    const GasComposition gas = welltest::test::sourGas();
    ReservoirParams r;
    r.initialPressure = 30;
    const double m0 = gasPseudoPressure(gas, r, 30, kTemperature);
    PseudoPressureTable table;
    gasPseudoPressureTable(gas, r, gasPressureFromPseudo(gas, r, m0 + 100, kTemperature), kTemperature, table);
    // range(0) = 0: near the initial state (a drawdown of up to 5 % in m);
    // 1: spread over the whole table.
    const double lowest = state.range(0) == 0 ? 0.95 : 0.0;
    const std::vector<std::vector<double>> source = syntheticHistory(table, lowest, m0 / table.pseudoPressure[1000]);
    std::vector<std::vector<double>> history;
    for (auto _ : state) {
        state.PauseTiming();
        history = source;
        state.ResumeTiming();
        if (fast) {
            benchmark::DoNotOptimize(convertHistoryToPressure(history, kTimeNodes, kNodes, table));
        } else {
            for (int j = 0; j < kTimeNodes; ++j)
                for (int n = 1; n <= kNodes; ++n) history[j][n] = pressureFromPseudoTable(history[j][n], table);
        }
        benchmark::DoNotOptimize(history.data());
    }
}
BENCHMARK(backConversion<false>)->Name("backConversion/scan")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(backConversion<true>)->Name("backConversion/fast")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
