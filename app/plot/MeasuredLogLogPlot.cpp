/*
 * Plots measured pressure changes and derivatives on log-log axes, with guide lines over them and
 * a legend under the plot. Only positive values can be shown; the others are counted for each
 * curve and reported in its legend text. The ranges are found in a first pass, because the window
 * has to be set before anything is drawn. While the curves and guides are drawn, their entries
 * collect in the legend, which is painted at the end.
 */
#include "plot/MeasuredLogLogPlot.h"

#include <cmath>

#include <plplot/plstream.h>

#include "plot/Figure.h"
#include "plot/PlotAxes.h"
#include "plot/PlotFrame.h"

namespace welltest::app {

namespace {

// Holds the legend as parallel arrays, the form in which PLplot's legend call takes it. Index i in
// each array belongs to entry i, so a new attribute must be filled in add as well, or the arrays
// differ in length.
struct Legend {
    std::vector<std::string> texts;
    std::vector<PLINT> opts, lineColours, lineStyles, symbolColours, symbolNumbers, textColours;
    std::vector<PLFLT> lineWidths, symbolScales;
    std::vector<const char*> symbols;

    void add(const std::string& text, bool symbol, int colour, int style, double width) {
        texts.push_back(text);
        opts.push_back(symbol ? PL_LEGEND_SYMBOL : PL_LEGEND_LINE);
        lineColours.push_back(colour);
        lineStyles.push_back(style);
        lineWidths.push_back(width);
        symbolColours.push_back(colour);
        // A symbol sample shows three circles; a line sample has none and takes its look from the
        // line arrays.
        symbolNumbers.push_back(symbol ? 3 : 0);
        symbolScales.push_back(0.8);
        symbols.push_back(symbol ? "○" : "");
        textColours.push_back(colour::black);
    }
    void draw(plstream& pls) {
        if (texts.empty()) return;
        std::vector<const char*> t;
        // These pointers borrow from texts, which must not change until the legend call is done.
        for (const auto& s : texts) t.push_back(s.c_str());
        PLFLT w = 0, h = 0;
        // Below the plot, in two columns: a log-log plot of measured data
        // has no corner to spare.
        const PLINT rows = static_cast<PLINT>((t.size() + 1) / 2);
        // Row-major order puts a curve's Δp and derivative side by side, since they are added in
        // pairs. Five entries give (5 + 1) / 2 = 3 rows, the last with one entry. The four null
        // arguments are for colour boxes, which no entry uses.
        pls.legend(&w, &h, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX | PL_LEGEND_ROW_MAJOR,
                   PL_POSITION_OUTSIDE | PL_POSITION_BOTTOM, 0.0, 0.2, 0.05, colour::background, colour::black, 1,
                   rows, 2, static_cast<PLINT>(t.size()), opts.data(),
                   1.0, 0.75, 2.0, 0.0, textColours.data(), t.data(), nullptr, nullptr, nullptr, nullptr, lineColours.data(),
                   lineStyles.data(), lineWidths.data(), symbolColours.data(), symbolScales.data(), symbolNumbers.data(),
                   symbols.data());
    }
};

}  // namespace

// In each curve, change and derivative are read by the index of elapsed and must be at least as
// long. The same holds for y against x in a guide.
void plotMeasuredLogLog(const std::filesystem::path& stem, const std::string& title, const std::string& yLabel,
                        const std::vector<MeasuredCurve>& curves, const std::vector<GuideLine>& guides) {
    Range x, y;
    for (const MeasuredCurve& c : curves)
        for (std::size_t i = 0; i < c.elapsed.size(); ++i) {
            if (!(c.elapsed[i] > 0)) continue;
            x.add(c.elapsed[i]);
            // NaN fails this comparison, so a missing value does not touch the range.
            if (c.change[i] > 0) y.add(c.change[i]);
            if (c.derivative[i] > 0) y.add(c.derivative[i]);
        }
    const Range xd = x.decades();
    Range yd = y.decades();
    // At most six decades are shown: with a top at 2 and the smallest data near -7, the axis
    // starts at -4.
    yd.low = std::max(yd.low, yd.high - 6.0);
    writeFigure(stem, {1000, 900}, [&](plstream& pls) {
        pls.adv(0);
        pls.vpor(0.12, 0.95, 0.36, 0.93);
        pls.wind(xd.low, xd.high, yd.low, yd.high);
        drawGridAndFrame(pls, AxisScale::log, AxisScale::log);
        labelFrame(pls, "Δt (h)", yLabel, title);
        Legend legend;
        for (std::size_t k = 0; k < curves.size(); ++k) {
            const MeasuredCurve& c = curves[k];
            const int col = colour::series(static_cast<int>(k));
            std::vector<PLFLT> lx, ly, dx, dy;
            // Counts values at usable times only; points without a positive time are skipped
            // before they get here.
            std::size_t hiddenChange = 0, hiddenDerivative = 0;
            for (std::size_t i = 0; i < c.elapsed.size(); ++i) {
                if (!(c.elapsed[i] > 0)) continue;
                // A value left out does not break the line: its neighbours on both sides are
                // joined directly.
                if (c.change[i] > 0) {
                    lx.push_back(std::log10(c.elapsed[i]));
                    ly.push_back(std::log10(c.change[i]));
                } else {
                    ++hiddenChange;
                }
                if (c.derivative[i] > 0) {
                    dx.push_back(std::log10(c.elapsed[i]));
                    dy.push_back(std::log10(c.derivative[i]));
                } else if (!std::isnan(c.derivative[i])) {
                    // NaN means that there is no derivative at this time, so it is not counted as
                    // a hidden value.
                    ++hiddenDerivative;
                }
            }
            pls.col0(col);
            pls.width(2.0);
            if (lx.size() > 1) pls.line(static_cast<PLINT>(lx.size()), lx.data(), ly.data());
            pls.width(1.0);
            if (!dx.empty()) {
                // Small circles: a gauge record has thousands of points.
                const double size = dx.size() > 300 ? 0.45 : 0.7;
                pls.ssym(0, size);
                // The circles are drawn as text, so the character height sets their size; the
                // first argument 0 keeps the default height and changes only the scale. It goes
                // back to 1.0 after the circles, so later text is not shrunk.
                pls.schr(0, size);
                pls.string(static_cast<PLINT>(dx.size()), dx.data(), dy.data(), "○");
                pls.schr(0, 1.0);
            }
            // With three hidden values the entry ends in "Δp (3 points ≤ 0 not shown)"; with none
            // the remark is left out.
            legend.add(c.label + ": Δp" + (hiddenChange ? " (" + std::to_string(hiddenChange) + " points ≤ 0 not shown)" : ""),
                       false, col, 1, 2.0);
            legend.add(c.label + ": derivative" +
                           (hiddenDerivative ? " (" + std::to_string(hiddenDerivative) + " points ≤ 0 not shown)" : ""),
                       true, col, 1, 1.0);
        }
        for (const GuideLine& g : guides) {
            std::vector<PLFLT> gx, gy;
            for (std::size_t i = 0; i < g.x.size(); ++i)
                if (g.x[i] > 0 && g.y[i] > 0) {
                    gx.push_back(std::log10(g.x[i]));
                    gy.push_back(std::log10(g.y[i]));
                }
            // Too few points for a line, so the guide gets no legend entry either.
            if (gx.size() < 2) continue;
            pls.col0(colour::series(g.colourIndex));
            pls.lsty(2);
            pls.width(2.5);
            pls.line(static_cast<PLINT>(gx.size()), gx.data(), gy.data());
            // Solid and thin again, so the next drawing does not take over the guide's dashes and
            // width.
            pls.lsty(1);
            pls.width(1.0);
            legend.add(g.label, false, colour::series(g.colourIndex), 2, 2.5);
        }
        // All entries must have been added by now. The position is relative to the current
        // viewport, which leaves the lower 36 % of the page for the axis labels and the legend.
        legend.draw(pls);
    });
}

}  // namespace welltest::app
