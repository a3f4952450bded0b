/*
 * Draws many log-log curves in one frame, each coloured by its parameter value. A first pass over
 * the curves finds the axis ranges, the colour scale and the legend's corner; the drawing
 * callback, which runs once per picture format, only reads these results. Points are converted to
 * log10 before they reach PLplot, so the window, the curves and the corner search all count in
 * decades.
 */
#include "plot/CaseCurvesPlot.h"

#include <algorithm>
#include <cmath>

#include <plplot/plstream.h>

#include "plot/ColourScale.h"
#include "plot/Figure.h"
#include "plot/PlotAxes.h"
#include "plot/PlotFrame.h"
#include "plot/QuietCorner.h"

namespace welltest::app {

namespace {

// Log10 coordinates of the positive points of a curve's values.
void positive(const std::vector<double>& t, const std::vector<double>& v, std::vector<PLFLT>& x, std::vector<PLFLT>& y) {
    // Stops at the shorter vector, so a missing derivative gives no points. Dropped points leave
    // no gap: the line later joins the neighbours on either side.
    for (std::size_t i = 0; i < t.size() && i < v.size(); ++i)
        if (t[i] > 0.0 && v[i] > 0.0) {
            x.push_back(std::log10(t[i]));
            y.push_back(std::log10(v[i]));
        }
}

}  // namespace

void plotCaseCurves(const std::filesystem::path& stem, const std::string& title, const std::vector<ColouredCurve>& curves,
                    const std::string& valueLabel, bool logValues, const std::string& unit) {
    Range x, y;
    std::vector<double> values;
    for (const ColouredCurve& c : curves) {
        values.push_back(c.value);
        for (std::size_t i = 0; i < c.curve.elapsed.size(); ++i) {
            // Written as a negation so that a NaN time is skipped as well. The change is indexed
            // unchecked below and must be as long as elapsed; the derivative may be shorter.
            if (!(c.curve.elapsed[i] > 0)) continue;
            x.add(c.curve.elapsed[i]);
            if (c.curve.change[i] > 0) y.add(c.curve.change[i]);
            if (i < c.curve.derivative.size() && c.curve.derivative[i] > 0) y.add(c.curve.derivative[i]);
        }
    }
    const Range xd = x.decades();
    Range yd = y.decades();
    // With the top at 3 (a value of 1000) the axis starts no lower than -3, whatever smaller
    // values occur.
    yd.low = std::max(yd.low, yd.high - 6.0);  // what lies lower is rounding noise
    const ColourScale scale = colourScaleOf(values, logValues);
    // The same points as will be drawn, in the window's log10 coordinates. A missing derivative
    // counts as 0.0 and is dropped by the test on v.
    std::vector<PlotPoint> drawn;
    for (const ColouredCurve& c : curves)
        for (std::size_t i = 0; i < c.curve.elapsed.size(); ++i)
            for (double v : {c.curve.change[i], i < c.curve.derivative.size() ? c.curve.derivative[i] : 0.0})
                if (c.curve.elapsed[i] > 0 && v > 0) drawn.push_back({std::log10(c.curve.elapsed[i]), std::log10(v)});
    const PLINT corner = quietCorner(drawn, xd.low, xd.high, yd.low, yd.high, 0.3, 0.2);
    // Lowest values first, so that the order of drawing follows the scale.
    std::vector<std::size_t> order(curves.size());
    // Indices are sorted, not the curves: values 5, 1, 3 give the order 1, 2, 0. Equal values keep
    // their input order.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return curves[a].value < curves[b].value; });

    writeFigure(stem, {1100, 750}, [&](plstream& pls) {
        useSequentialColours(pls);
        pls.adv(0);
        // The frame ends at 0.8 of the page width to leave room for the colour bar, which starts
        // at 0.84.
        pls.vpor(0.1, 0.8, 0.12, 0.9);
        pls.wind(xd.low, xd.high, yd.low, yd.high);
        drawGridAndFrame(pls, AxisScale::log, AxisScale::log);
        labelFrame(pls, "Δt (h)", "Δp and derivative (" + unit + ")", title);
        for (std::size_t k : order) {
            const ColouredCurve& c = curves[k];
            pls.col1(scale.position(c.value));
            std::vector<PLFLT> lx, ly, dx, dy;
            positive(c.curve.elapsed, c.curve.change, lx, ly);
            positive(c.curve.elapsed, c.curve.derivative, dx, dy);
            pls.width(1.6);
            pls.lsty(1);
            if (lx.size() > 1) pls.line(static_cast<PLINT>(lx.size()), lx.data(), ly.data());
            pls.width(1.2);
            pls.lsty(2);
            if (dx.size() > 1) pls.line(static_cast<PLINT>(dx.size()), dx.data(), dy.data());
        }
        pls.lsty(1);
        pls.width(1.0);

        // What the two kinds of line are.
        const char* texts[] = {"Δp", "derivative"};
        PLINT opts[] = {PL_LEGEND_LINE, PL_LEGEND_LINE}, colours[] = {colour::black, colour::black},
              styles[] = {1, 2}, textColours[] = {colour::black, colour::black};
        // Styles and widths repeat those set for the curves above; change both together or the
        // legend no longer matches.
        PLFLT widths[] = {1.6, 1.2};
        PLFLT w = 0, h = 0;
        pls.legend(&w, &h, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX, PL_POSITION_INSIDE | corner,
                   0.02, 0.02, 0.08, colour::background, colour::black, 1, 0, 0, 2, opts, 1.0, 0.9, 1.8, 0.0,
                   textColours, texts, nullptr, nullptr, nullptr, nullptr, colours, styles, widths, nullptr, nullptr,
                   nullptr, nullptr);
        // Comes last because it replaces the viewport and window that the curves and the legend
        // are placed in.
        drawColourBar(pls, scale, valueLabel, 0.84, 0.865, 0.12, 0.9);
    });
}

}  // namespace welltest::app
