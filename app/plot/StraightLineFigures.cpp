/*
 * Turns a flow period and its fitted line into plain figure data, with nothing drawn here.
 * straightLinePoints chooses the axes, points and titles by the kind of line. straightLineFigure
 * starts from that result and adds the fitted range, the two ends of the line, the p* marker and
 * the result texts. Both must scale x in the same way, or the line would not lie on its points.
 */
#include "plot/StraightLineFigures.h"

#include <algorithm>
#include <cmath>

#include "output/NumberText.h"

namespace welltest::app {

StraightLineFigure straightLinePoints(LineKind kind, const PeriodResponse& r, const std::vector<FlowPeriod>& periods,
                                      const std::string& gaugeName, bool gas) {
    StraightLineFigure f;
    const std::string period = "period " + std::to_string(r.period);
    const std::string pressure = gas ? "normalised pseudo-pressure p_n (MPa)" : "pressure (MPa)";
    const std::vector<double> x = lineAxis(kind, r, periods);
    if (kind == LineKind::semilog) {
        // Pressure against the superposition time on a log axis: the
        // equivalent time e^X, so that a first drawdown shows Δt itself.
        f.logX = true;
        // The axis values are natural logarithms, and dividing by ln 10 gives the log10 values
        // that logX promises. X = 2.303 becomes 1, the 10 h decade.
        for (std::size_t i = 0; i < x.size(); ++i) f.x.push_back(x[i] / std::log(10.0));
        f.y = r.pressure;
        f.title = "Semilog (superposition) plot, " + period + ": " + gaugeName;
        f.xLabel = "superposition time: equivalent Δt (h)";
        f.yLabel = pressure;
    } else if (kind == LineKind::horner) {
        // Pressure against the Horner time (t_p + Δt)/Δt on a log axis,
        // decreasing to the right, p* read where it is 1.
        f.logX = true;
        f.reverseX = true;
        // The fit's axis is the negative logarithm of the Horner time, so the sign is turned back
        // here. A Horner time of 100 is held as -4.605 and plotted at 2.
        for (std::size_t i = 0; i < x.size(); ++i) f.x.push_back(-x[i] / std::log(10.0));
        // Without axis values the pressures are left out too, since the plot reads y at each index
        // of x.
        if (!x.empty()) f.y = r.pressure;
        f.title = "Horner plot, " + period + ": " + gaugeName;
        f.xLabel = "Horner time (t_p + Δt)/Δt";
        f.yLabel = pressure;
    } else {
        f.x = x;
        f.y = r.change;
        f.yLabel = gas ? "Δm_n (MPa)" : "Δp (MPa)";
        if (kind == LineKind::squareRoot) {
            f.title = "√t plot (linear flow), " + period + ": " + gaugeName;
            f.xLabel = "superposition of √Δt (√h)";
        } else if (kind == LineKind::quarterRoot) {
            f.title = "¼-root plot (bilinear flow), " + period + ": " + gaugeName;
            f.xLabel = "superposition of Δt^¼ (h^¼)";
        } else {
            f.title = "Cartesian plot (pseudo-steady state), " + period + ": " + gaugeName;
            f.xLabel = "superposition of Δt (h)";
        }
    }
    return f;
}

StraightLineFigure straightLineFigure(const PeriodResponse& r, const LineResult& l, const std::vector<FlowPeriod>& periods,
                                      const std::string& gaugeName, bool gas) {
    StraightLineFigure f = straightLinePoints(l.kind, r, periods, gaugeName, gas);
    f.first = l.fit.first;
    f.last = l.fit.last;
    const double m = l.fit.slope, b = l.fit.intercept;
    if (l.kind == LineKind::semilog) {
        double x0 = r.superposition[l.fit.first], x1 = r.superposition.back();
        // A value here means the superposition time stays finite at infinite shut-in, so the line
        // runs on to it and p* is marked there. Otherwise the line stops at the period's last
        // point.
        if (const auto xInf = logarithmAtInfiniteShutIn(periods, r.period)) {
            x1 = *xInf;
            f.marker = std::make_pair(*xInf / std::log(10.0), r.pressureOfChange(m * *xInf + b));
            f.markerLabel = "p*";
        }
        // The line was fitted to pressure changes while this plot shows pressures, so each end is
        // evaluated as m x + b and then converted. The points themselves are already pressures.
        f.lineFrom = {x0 / std::log(10.0), r.pressureOfChange(m * x0 + b)};
        f.lineTo = {x1 / std::log(10.0), r.pressureOfChange(m * x1 + b)};
    } else if (l.kind == LineKind::horner) {
        const double x0 = l.x[l.fit.first];
        f.lineFrom = {-x0 / std::log(10.0), r.pressureOfChange(m * x0 + b)};
        // At Horner time 1 the logarithm is 0, so the slope drops out and the intercept alone
        // gives p*.
        f.lineTo = {0.0, r.pressureOfChange(b)};
        f.marker = f.lineTo;
        f.markerLabel = "p*";
    } else {
        // A fitted range from x = 2 to 12 is drawn from 0 to 14: back to the origin and a fifth of
        // its length further. A range that starts below zero keeps its own start.
        const double x0 = std::min(0.0, l.x[l.fit.first]), x1 = l.x[l.fit.last] + 0.2 * (l.x[l.fit.last] - l.x[l.fit.first]);
        f.lineFrom = {x0, m * x0 + b};
        f.lineTo = {x1, m * x1 + b};
    }
    f.annotations.push_back("fit " + significant(l.from, 3) + " to " + significant(l.to, 3) + " h (" + l.rangeSource + "), " +
                            std::to_string(l.fit.points()) + " points, R² " + significant(l.fit.r2, 5));
    // The well's performance (FE, PI) is the console's and results.json's:
    // the plot's corner keeps to what the line gives.
    for (const ResultValue& v : l.values)
        if (v.key != "flowEfficiency" && v.key != "productivityIndex" && v.key != "injectivityIndex")
            f.annotations.push_back(v.symbol + " = " + significant(v.value, v.key == "pStar" ? 7 : 4) + (v.unit.empty() ? "" : " " + v.unit));
    return f;
}

}  // namespace welltest::app
