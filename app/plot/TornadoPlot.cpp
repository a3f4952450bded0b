/*
 * Draws a horizontal bar chart with one row per parameter, each row holding a blue and a red
 * rectangle measured from the base value. The horizontal range comes from the data and the height
 * from the number of rows; the drawing itself happens in the callback given to writeFigure. The
 * order of calls in it matters, because PLplot keeps colour, width, character size and line style
 * as state of the stream, and later strokes cover earlier ones.
 */
#include "plot/TornadoPlot.h"

#include <algorithm>
#include <cstdio>

#include <plplot/plstream.h>

#include "output/NumberText.h"
#include "plot/Figure.h"
#include "plot/PlotAxes.h"

namespace welltest::app {

namespace {

std::string number(double v) { return significant(v, 4); }

void rectangle(plstream& pls, double x0, double x1, double y0, double y1) {
    const PLFLT x[] = {x0, x1, x1, x0}, y[] = {y0, y0, y1, y1};
    pls.fill(4, x, y);
}

}  // namespace

void plotTornado(const std::filesystem::path& stem, const std::string& title, const std::string& figure, double base,
                 const std::vector<TornadoBar>& bars) {
    Range x;
    // The base value joins the range even when every bar lies on one side of it, so the line at
    // the base and the bars' common edge are part of the plotted range.
    x.add(base);
    for (const TornadoBar& b : bars) {
        x.add(b.atLow);
        x.add(b.atHigh);
    }
    const Range xr = x.padded(0.2);
    const int n = static_cast<int>(bars.size());
    // Room above the bars for the title and the legend, below for the axis.
    const int height = 200 + 70 * std::max(n, 2);
    writeFigure(stem, {1000, height}, [&](plstream& pls) {
        pls.adv(0);
        // The margins take 75 below and 125 above, the fixed 200 of the height. Three bars give a
        // height of 410 and leave 210, or 70 a row.
        pls.vpor(0.22, 0.95, 75.0 / height, 1.0 - 125.0 / height);
        pls.wind(xr.low, xr.high, 0.0, n);
        pls.col0(colour::lightGrey);
        pls.width(0.5);
        pls.box("g", 0, 0, "", 0, 0);
        pls.col0(colour::black);
        pls.width(1.0);
        pls.box("bcnst", 0, 0, "bc", 0, 0);
        pls.schr(0, 1.1);
        pls.mtex("t", 5.5, 0.5, 0.5, title.c_str());
        pls.mtex("b", 3.0, 0.5, 0.5, figure.c_str());
        pls.schr(0, 0.9);
        for (int k = 0; k < n; ++k) {
            const TornadoBar& b = bars[static_cast<std::size_t>(k)];
            // Rows count down from the top: of three bars, the first is centred at 2.5 and the
            // last at 0.5.
            const double centre = n - k - 0.5;
            pls.col0(colour::blue);
            // The figure may move either way from the base, so min and max put the edges in order.
            // Red comes second and covers blue where both ends lie on the same side.
            rectangle(pls, std::min(base, b.atLow), std::max(base, b.atLow), centre - 0.3, centre + 0.3);
            pls.col0(colour::red);
            rectangle(pls, std::min(base, b.atHigh), std::max(base, b.atHigh), centre - 0.3, centre + 0.3);
            pls.col0(colour::black);
            pls.mtex("lv", 1.0, centre / n, 1.0, b.parameter.c_str());
            // Each end carries the parameter's value that gives it.
            const auto label = [&](double at, double value) {
                const bool right = at >= base;
                pls.ptex(at + (right ? 1 : -1) * 0.01 * (xr.high - xr.low), centre, 1.0, 0.0, right ? 0.0 : 1.0,
                         number(value).c_str());
            };
            label(b.atLow, b.lowValue);
            // With equal ends the second label would land exactly on the first.
            if (b.atHigh != b.atLow) label(b.atHigh, b.highValue);
        }
        pls.col0(colour::black);
        pls.lsty(2);
        const PLFLT bx[] = {base, base}, by[] = {0.0, static_cast<PLFLT>(n)};
        pls.line(2, bx, by);
        pls.lsty(1);
        pls.schr(0, 1.0);

        // The legend takes raw character pointers, so this string has to live until that call.
        const std::string baseText = "base case: " + number(base);
        const char* texts[] = {"at its lowest value", "at its highest value", baseText.c_str()};
        PLINT opts[] = {PL_LEGEND_COLOR_BOX, PL_LEGEND_COLOR_BOX, PL_LEGEND_LINE};
        PLINT boxColours[] = {colour::blue, colour::red, 0}, patterns[] = {0, 0, 0}, styles[] = {1, 1, 2};
        PLINT lineColours[] = {0, 0, colour::black}, textColours[] = {colour::black, colour::black, colour::black};
        PLFLT scales[] = {0.8, 0.8, 1}, boxWidths[] = {1, 1, 0}, widths[] = {1, 1, 1};
        PLFLT w = 0, h = 0;
        pls.legend(&w, &h, PL_LEGEND_BACKGROUND | PL_LEGEND_ROW_MAJOR, PL_POSITION_OUTSIDE | PL_POSITION_TOP, 0.0, 0.02,
                   0.05, colour::background, colour::black, 1, 1, 3, 3, opts, 1.0, 0.8, 1.5, 0.0,
                   textColours, texts, boxColours, patterns, scales, boxWidths, lineColours, styles, widths, nullptr,
                   nullptr, nullptr, nullptr);
    });
}

}  // namespace welltest::app
