/*
 * Simulates the well's pseudo-pressure on a radial grid and turns it into a gauge record or the
 * text of input files. Property tables are prepared first, then one implicit step is taken per
 * gauge time, with the diffusivity re-evaluated inside the step. The pseudo-pressure at the
 * innermost node is converted to pressure and noise is added by matching time index. The file
 * writers only format the record and the rates.
 */
#include "support/RadialGasReservoir.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <welltest/unit_constants.h>

#include "gas/PseudoPressure.h"
#include "support/SyntheticGasGauge.h"

namespace welltest::synthetic {

namespace {

// μ c_g at equal steps of pressure, linear between.
struct MuCTable {
    double step = 0.0;
    std::vector<double> value;
    // Pressures outside the table take its end values. The index stops at the last but one entry
    // so that i + 1 exists: at the top x = 399, i = 398 and the weight is 1.
    double at(double p) const {
        const double x = std::clamp(p / step, 0.0, static_cast<double>(value.size() - 1));
        const std::size_t i = std::min(static_cast<std::size_t>(x), value.size() - 2);
        return value[i] + (x - i) * (value[i + 1] - value[i]);
    }
};

MuCTable muCTable(const RadialGasCase& c) {
    MuCTable t;
    const int n = 400;
    const double top = c.initialPressure * 1.02;
    t.step = top / (n - 1);
    for (int i = 0; i < n; ++i) {
        // The floor keeps the properties from being evaluated at zero pressure. With p_i = 25 the
        // step is 25.5 / 399 ≈ 0.064, so only the first entry is raised.
        const double p = std::max(i * t.step, 0.05);
        ReservoirParams r;  // the properties are taken at its initial pressure
        r.initialPressure = p;
        gasPseudoPressure(c.composition, r, p, c.temperatureC);
        t.value.push_back(r.viscosity * r.totalCompressibility);
    }
    return t;
}

}  // namespace

GaugeRecord radialGasRecord(const RadialGasCase& c) {
    PseudoPressureTable table;
    ReservoirParams scratch;
    gasPseudoPressureTable(c.composition, scratch, c.initialPressure * 1.02, c.temperatureC, table);
    ReservoirParams initial;
    initial.initialPressure = c.initialPressure;
    // This call also fills in the viscosity and compressibility of initial, so it must come before
    // muCi is formed.
    const double mi = gasPseudoPressure(c.composition, initial, c.initialPressure, c.temperatureC);
    const MuCTable muC = muCTable(c);
    const double muCi = initial.viscosity * initial.totalCompressibility;

    const int n = c.nodes;
    const double du = std::log(c.outerRadius / c.wellRadius) / (n - 1);
    std::vector<double> volume(n);  // ∫ r dr over each node's cell
    for (int i = 0; i < n; ++i) {
        // The clamps make the first and last cells half cells, so the volumes add up to (r_e² −
        // r_w²) / 2.
        const double lo = c.wellRadius * std::exp(std::max(0.0, (i - 0.5) * du));
        const double hi = c.wellRadius * std::exp(std::min((n - 1.0) * du, (i + 0.5) * du));
        volume[i] = 0.5 * (hi * hi - lo * lo);
    }
    const double b = kExactUnitConstants.diffusivity;
    const double flux = kExactUnitConstants.gasRadialFlow * (c.temperatureC + 273.15) / (c.permeability * c.thickness);
    const auto eta = [&](double m) {
        // At or below the table's first pseudo-pressure the inversion is skipped and the pressure
        // taken as 0.
        const double p = m <= table.pseudoPressure[0] ? 0.0 : pressureFromPseudoTable(m, table);
        return c.permeability / (b * c.porosity * (c.frozen ? muCi : muC.at(p)));
    };

    const std::vector<double> times = gaugeTimes(c.durations, c.staticHours);
    const std::vector<double> zero(c.rates.size(), 0.0);
    // Zero rates and a zero response leave this record to supply the noise alone, at the same
    // times as the simulated pressures.
    const GaugeRecord noise = record(times, c.durations, zero, 0.0, [](double) { return 0.0; }, c.noise, c.seed);
    std::vector<double> m(n, mi), next(n), lower(n), diag(n), upper(n), rhs(n);
    GaugeRecord out;
    double now = 0.0;
    for (std::size_t k = 0; k < times.size(); ++k) {
        const double t = times[k];
        // Gauge times up to 0 take no step, so the field stays at m_i through the static period.
        if (t > now) {
            // The rate of the period the step ends in (a rate change falls on a gauge time).
            double q = 0.0, start = 0.0;
            for (std::size_t j = 0; j < c.durations.size(); ++j) {
                // A time on a period's end still belongs to that period: with 24 h and 48 h, t =
                // 24 takes the first rate and the next gauge time the second.
                if (t > start + 1e-12) q = c.rates[j];
                start += c.durations[j];
            }
            // After the last period the well is shut in.
            if (t > start + 1e-12) q = 0.0;
            const double dt = t - now;
            next = m;
            for (int pass = 0; pass < 3; ++pass) {
                // volume/(η dt) (m' − m) = (m'_{i+1} − m'_i)/du − (m'_i − m'_{i−1})/du, the well's face flux Q q.
                for (int i = 0; i < n; ++i) {
                    // η is taken at the mean of the old level and the latest pass, while the
                    // fluxes are wholly at the new level.
                    const double s = volume[i] / (eta(0.5 * (next[i] + m[i])) * dt);
                    lower[i] = i > 0 ? -1.0 / du : 0.0;
                    upper[i] = i < n - 1 ? -1.0 / du : 0.0;
                    // The missing neighbour at either end adds nothing, which makes the outer end
                    // no-flow. As s is positive the diagonal dominates, so the elimination needs
                    // no pivoting.
                    diag[i] = s - lower[i] - upper[i];
                    rhs[i] = s * m[i] - (i == 0 ? flux * q : 0.0);
                }
                // Thomas algorithm.
                std::vector<double> cp(n), dp(n);
                cp[0] = upper[0] / diag[0];
                dp[0] = rhs[0] / diag[0];
                for (int i = 1; i < n; ++i) {
                    const double d = diag[i] - lower[i] * cp[i - 1];
                    cp[i] = upper[i] / d;
                    dp[i] = (rhs[i] - lower[i] * dp[i - 1]) / d;
                }
                next[n - 1] = dp[n - 1];
                for (int i = n - 2; i >= 0; --i) next[i] = dp[i] - cp[i] * next[i + 1];
            }
            m = next;
            now = t;
        }
        // Node 0 lies at r_w itself, so its value is the well's without a correction.
        const double p = t <= 0.0 ? c.initialPressure : pressureFromPseudoTable(m[0], table);
        out.time.push_back(t);
        out.pressure.push_back(p + noise.pressure[k]);
    }
    return out;
}

std::string radialGasGaugeFile(const RadialGasCase& c) {
    const GaugeRecord g = radialGasRecord(c);
    std::string out = "Time (h),Pressure (MPa g)\n";
    for (std::size_t i = 0; i < g.time.size(); ++i) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.9g,%.6f\n", g.time[i], g.pressure[i]);
        out += buf;
    }
    return out;
}

std::string radialGasRatesFile(const RadialGasCase& c) {
    GasWellTestCase rates;
    rates.durations = c.durations;
    rates.rates = c.rates;
    return gasRatesFile(rates);
}

}  // namespace welltest::synthetic
