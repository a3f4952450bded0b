/*
 * Turns curves of pressure change and derivative into a finished layout in log10 units and then
 * draws it. logLogLayout picks the axes, splits the data by sign, builds the legend and has
 * placeLegend find its position, all without a PLplot stream. plotLogLog only draws what the
 * layout holds, because the page size must be known before the figure is opened. The symbol scale
 * is shared by the two, so that the clearance measured for the legend fits the symbols drawn.
 */
#include "plot/LogLogPlot.h"

#include <cmath>
#include <cstdio>

#include <plplot/plstream.h>

#include "plot/PlotFrame.h"
#include "plot/TextMetrics.h"

namespace welltest::app {

namespace {

constexpr FigureSize kPage{1000, 750};
// Frame on the page, pixels from the lower left corner.
constexpr PixelBox kFrame{120.0, 75.0, 950.0, 675.0};
constexpr double kSymbolScale = 0.8;
const char* const kPositiveSymbol = "○";
const char* const kNegativeSymbol = "▽";
constexpr int kNegativeStyle = 2;   // dashed
constexpr int kReferenceStyle = 3;  // long dashes

std::string yLabelOf(PressureChange c, const std::string& unit) {
    switch (c) {
        case PressureChange::gasPressure: return "Δp of the gas pressure and derivative (" + unit + ")";
        case PressureChange::pseudoPressureEquivalent: return "pseudo-pressure-equivalent Δp and derivative (" + unit + ")";
        default: return "Δp and derivative (" + unit + ")";
    }
}

Point toFrame(Point logPoint, const Range& xd, const Range& yd) {
    return {(logPoint.x - xd.low) / (xd.high - xd.low), (logPoint.y - yd.low) / (yd.high - yd.low)};
}

// With one curve the two entries carry its label and colour themselves. With several, colour tells
// the curves apart, and two black entries explain that lines are Δp and symbols the derivative;
// three curves give 5 entries before negatives and references. The negative entries appear only if
// such values were found.
Legend legendOf(const std::vector<LogLogCurve>& curves, const LogLogPlotOptions& options, bool negativeChange,
                bool negativeDerivative) {
    Legend legend;
    using Sample = LegendEntry::Sample;
    if (curves.size() == 1) {
        const int col = colour::series(0);
        legend.entries.push_back({"Δp, " + curves[0].label, Sample::line, col, 1, 2.0, ""});
        legend.entries.push_back({"derivative", Sample::symbol, col, 1, 1.0, kPositiveSymbol});
    } else {
        for (std::size_t k = 0; k < curves.size(); ++k)
            legend.entries.push_back(
                {curves[k].label, Sample::lineAndSymbol, colour::series(static_cast<int>(k)), 1, 2.0, kPositiveSymbol});
        legend.entries.push_back({"Δp", Sample::line, colour::black, 1, 2.0, ""});
        legend.entries.push_back({"derivative", Sample::symbol, colour::black, 1, 1.0, kPositiveSymbol});
    }
    if (negativeChange)
        legend.entries.push_back({"negative Δp, as |Δp|", Sample::line, colour::black, kNegativeStyle, 2.0, ""});
    if (negativeDerivative)
        legend.entries.push_back(
            {"negative derivative, as |derivative|", Sample::symbol, colour::black, 1, 1.0, kNegativeSymbol});
    for (const ReferenceLine& r : options.references)
        legend.entries.push_back({r.label, Sample::line, colour::grey, kReferenceStyle, 1.5, ""});
    return legend;
}

}  // namespace

LogLogLayout logLogLayout(const std::vector<LogLogCurve>& curves, const LogLogPlotOptions& options) {
    LogLogLayout L;
    L.page = kPage;
    L.frame = kFrame;
    L.yLabel = yLabelOf(options.change, options.unit);

    Range x, y;
    for (const LogLogCurve& c : curves) {
        for (std::size_t i = 0; i < c.elapsed.size(); ++i) {
            // Written as a negation so that a NaN time is skipped as well as zero and negative
            // ones, which have no place on a log axis.
            if (!(c.elapsed[i] > 0)) continue;
            x.add(c.elapsed[i]);
            // Zero has no logarithm, and negative values are drawn by magnitude, so they widen the
            // axis by that. The index checks allow change and derivative to be shorter than
            // elapsed.
            if (i < c.change.size() && c.change[i] != 0.0) y.add(std::fabs(c.change[i]));
            if (i < c.derivative.size() && c.derivative[i] != 0.0) y.add(std::fabs(c.derivative[i]));
        }
    }
    L.xDecades = x.decades();
    L.yDecades = y.decades();
    // Six decades below the largest value are enough to read; what lies
    // lower is rounding noise (an observation well before the pressure
    // arrives, for one).
    L.yDecades.low = std::max(L.yDecades.low, L.yDecades.high - 6.0);

    // Δp as lines broken wherever its sign changes, so that a change of sign
    // is not drawn as a dive to zero and back; derivatives as symbols, the
    // negative ones with a symbol of their own.
    bool negativeChange = false, negativeDerivative = false;
    for (std::size_t k = 0; k < curves.size(); ++k) {
        const LogLogCurve& c = curves[k];
        LogLogLayout::Piece line{static_cast<int>(k), false, {}};
        LogLogLayout::Piece plus{static_cast<int>(k), false, {}}, minus{static_cast<int>(k), true, {}};
        // Stores the current run and empties it for the next. The sign stays on the piece until
        // the next point sets it, and an empty run adds nothing.
        auto closeLine = [&] {
            if (!line.points.empty()) L.changeLines.push_back(line);
            line.points.clear();
        };
        for (std::size_t i = 0; i < c.elapsed.size(); ++i) {
            if (!(c.elapsed[i] > 0)) continue;
            const double lx = std::log10(c.elapsed[i]);
            // A missing value becomes NaN and is then treated like a gap in the data.
            const double dp = i < c.change.size() ? c.change[i] : NAN;
            if (std::isfinite(dp) && dp != 0.0) {
                const bool negative = dp < 0.0;
                // The old run has to be closed before the sign is changed, or it would be stored
                // with the new one. Changes 2, 1, -1, -3 give a positive piece of two points and a
                // negative piece of two.
                if (negative != line.negative) closeLine();
                line.negative = negative;
                line.points.push_back({lx, std::log10(std::fabs(dp))});
                negativeChange |= negative;
            } else {
                // A zero or missing value breaks the line too, so the points on its two sides are
                // not joined.
                closeLine();
            }
            const double d = i < c.derivative.size() ? c.derivative[i] : NAN;
            if (std::isfinite(d) && d != 0.0) {
                (d < 0.0 ? minus : plus).points.push_back({lx, std::log10(std::fabs(d))});
                negativeDerivative |= d < 0.0;
            }
        }
        // The last run has no change of sign after it to close it; without this call it would be
        // lost.
        closeLine();
        if (!plus.points.empty()) L.derivativeSymbols.push_back(plus);
        if (!minus.points.empty()) L.derivativeSymbols.push_back(minus);
    }
    for (const ReferenceLine& r : options.references) {
        // Both logarithms below need positive values; NaN fails the test too.
        if (!(r.value > 0.0) || !(r.time > 0.0)) continue;
        // y0 is the line's height at log10 Δt = 0. A value of 0.1 at 1 h with slope 0.5 gives y0 =
        // -1, and the line reaches log value 0 at 100 h. The ends lie on the left and right edges
        // of the axis and may be above or below the frame.
        const double y0 = std::log10(r.value) - r.slope * std::log10(r.time);
        L.referenceLines.push_back({-1, false,
                                    {{L.xDecades.low, y0 + r.slope * L.xDecades.low},
                                     {L.xDecades.high, y0 + r.slope * L.xDecades.high}}});
    }

    const double symbolPx = charHeightPixels(kSymbolScale);
    // Half the symbol's estimated width at the scale it is drawn with.
    L.symbolRadiusPx = 0.5 * textWidthPixels(kPositiveSymbol, symbolPx);
    FrameMarks marks;
    marks.symbolRadiusPx = L.symbolRadiusPx;
    // The reference lines are no data: the legend may hide a piece of them.
    for (const LogLogLayout::Piece& p : L.changeLines) {
        std::vector<Point> f;
        for (Point q : p.points) f.push_back(toFrame(q, L.xDecades, L.yDecades));
        marks.addLine(std::move(f));
    }
    for (const LogLogLayout::Piece& p : L.derivativeSymbols)
        for (Point q : p.points) marks.symbols.push_back(toFrame(q, L.xDecades, L.yDecades));

    // Built after the loop over the curves, which finds out whether negative values occur; its
    // entries decide the size that placeLegend works with.
    L.legend = legendOf(curves, options, negativeChange, negativeDerivative);
    LegendPlacementRequest rq;
    rq.page = {static_cast<double>(kPage.width), static_cast<double>(kPage.height)};
    rq.frame = kFrame;
    rq.outside = LegendSide::below;
    rq.outsideOffsetPx = 4.2 * charHeightPixels(1.0);  // tick numbers and the time axis label
    L.placement = placeLegend(rq, marks, L.legend);
    // Rounded up, since the page takes whole pixels and rounding down could cut the edge. The
    // frame keeps its exact position, measured from the lower left corner.
    L.page = {static_cast<int>(std::ceil(L.placement.page.width)), static_cast<int>(std::ceil(L.placement.page.height))};
    L.frame = L.placement.frame;
    return L;
}

void plotLogLog(const std::filesystem::path& stem, const std::string& title, const std::vector<LogLogCurve>& curves,
                const LogLogPlotOptions& options) {
    const LogLogLayout L = logLogLayout(curves, options);
    writeFigure(stem, L.page, [&](plstream& pls, FigureDevice) {
        const double W = L.page.width, H = L.page.height;
        pls.adv(0);
        // The frame's pixels are divided by the grown page's size, so the frame keeps its size
        // when the legend goes below it.
        pls.vpor(L.frame.x0 / W, L.frame.x1 / W, L.frame.y0 / H, L.frame.y1 / H);
        // The window is in log10 units, like the layout's points, so they can be passed on as they
        // are.
        pls.wind(L.xDecades.low, L.xDecades.high, L.yDecades.low, L.yDecades.high);
        drawGridAndFrame(pls, AxisScale::log, AxisScale::log);
        pls.schr(kFigureCharHeightMm, 1.1);
        pls.mtex("b", 3.0, 0.5, 0.5, "Δt (h)");
        pls.mtex("l", 4.0, 0.5, 0.5, L.yLabel.c_str());
        pls.mtex("t", 1.5, 0.5, 0.5, title.c_str());
        pls.schr(kFigureCharHeightMm, 1.0);

        // Drawn before the data, so that curves and symbols lie on top of the reference lines.
        for (const LogLogLayout::Piece& p : L.referenceLines) {
            pls.col0(colour::grey);
            pls.width(1.5);
            pls.lsty(kReferenceStyle);
            PLFLT x[2] = {p.points[0].x, p.points[1].x}, y[2] = {p.points[0].y, p.points[1].y};
            pls.line(2, x, y);
        }
        pls.lsty(1);
        for (const LogLogLayout::Piece& p : L.changeLines) {
            // A single point makes no line.
            if (p.points.size() < 2) continue;
            std::vector<PLFLT> x, y;
            for (Point q : p.points) x.push_back(q.x), y.push_back(q.y);
            pls.col0(colour::series(p.curve));
            pls.width(2.0);
            pls.lsty(p.negative ? kNegativeStyle : 1);
            pls.line(static_cast<PLINT>(x.size()), x.data(), y.data());
        }
        pls.lsty(1);
        pls.width(1.0);
        // Must be the scale the layout used for symbolRadiusPx, or the legend's clearance no
        // longer fits the symbols.
        pls.schr(kFigureCharHeightMm, kSymbolScale);
        for (const LogLogLayout::Piece& p : L.derivativeSymbols) {
            std::vector<PLFLT> x, y;
            for (Point q : p.points) x.push_back(q.x), y.push_back(q.y);
            pls.col0(colour::series(p.curve));
            pls.string(static_cast<PLINT>(x.size()), x.data(), y.data(), p.negative ? kNegativeSymbol : kPositiveSymbol);
        }
        pls.schr(kFigureCharHeightMm, 1.0);
        // Comes last because drawLegend switches the viewport and window to the whole page, after
        // which log coordinates no longer apply.
        drawLegend(pls, L.legend, L.placement.box, L.placement.columns, W, H);
    });
}

// Periods count from 1. Number 0 or one past the last makes at() throw std::out_of_range. Only a
// rate of exactly zero is called a shut-in, and text beyond the buffer's 95 bytes is cut off.
std::string flowPeriodLabel(const std::vector<FlowPeriod>& periods, int period, const std::string& rateUnit) {
    const double q = periods.at(period - 1).rate;
    char text[96];
    if (q == 0.0) std::snprintf(text, sizeof text, "period %d: shut-in", period);
    else std::snprintf(text, sizeof text, "period %d: rate %g %s", period, q, rateUnit.c_str());
    return text;
}

}  // namespace welltest::app
