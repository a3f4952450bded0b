/*
 * Draws percentile bands of the pressure change and its derivative over the individual cases. The
 * percentiles set the axis ranges and the legend's corner, while the cases do not, so a stray case
 * cannot stretch the frame. Drawing goes from back to front: grey cases, translucent bands, then
 * the percentile lines. Percentiles may be NaN at some times, so drawLine and fillBand both split
 * their input into runs of drawable points and leave the gaps open.
 */
#include "plot/EnvelopePlot.h"

#include <algorithm>
#include <cmath>

#include <plplot/plstream.h>

#include "plot/Figure.h"
#include "plot/PlotAxes.h"
#include "plot/PlotFrame.h"
#include "plot/QuietCorner.h"

namespace welltest::app {

namespace {

// Both values must have a logarithm. NaN already fails the comparisons; isfinite also rules out an
// infinite v.
bool drawable(double t, double v) { return t > 0.0 && v > 0.0 && std::isfinite(v); }

// The line through the positive points, one piece per run of them.
void drawLine(plstream& pls, const std::vector<double>& t, const std::vector<double>& v) {
    // Values 1, 2, NaN, 3, 4, 0, 5 give two pieces, 1 to 2 and 3 to 4. The lone 5 is not drawn, as
    // a line needs two points. v must be as long as t.
    std::vector<PLFLT> x, y;
    const auto flush = [&] {
        if (x.size() > 1) pls.line(static_cast<PLINT>(x.size()), x.data(), y.data());
        x.clear();
        y.clear();
    };
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (!drawable(t[i], v[i])) {
            flush();
            continue;
        }
        x.push_back(std::log10(t[i]));
        y.push_back(std::log10(v[i]));
    }
    // The last run has no gap after it to end it, so it is drawn here.
    flush();
}

// The band between the 10th and 90th percentiles, one polygon per run of
// times where both are drawable.
void fillBand(plstream& pls, const std::vector<double>& t, const PercentileBand& b) {
    std::size_t i = 0;
    while (i < t.size()) {
        while (i < t.size() && !(drawable(t[i], b.p10[i]) && drawable(t[i], b.p90[i]))) ++i;
        // From here j runs to the first time at which either percentile fails, so the run is i up
        // to but not including j.
        std::size_t j = i;
        while (j < t.size() && drawable(t[j], b.p10[j]) && drawable(t[j], b.p90[j])) ++j;
        // A run of one time has no width to fill.
        if (j - i > 1) {
            std::vector<PLFLT> x, y;
            for (std::size_t k = i; k < j; ++k) {
                x.push_back(std::log10(t[k]));
                y.push_back(std::log10(b.p10[k]));
            }
            // Goes back along the upper edge so that the outline closes without crossing itself:
            // times 2, 3, 4 are followed by 4, 3, 2, six corners in all. The decrement inside the
            // condition lets the unsigned k reach i even when i is 0.
            for (std::size_t k = j; k-- > i;) {
                x.push_back(std::log10(t[k]));
                y.push_back(std::log10(b.p90[k]));
            }
            pls.fill(static_cast<PLINT>(x.size()), x.data(), y.data());
        }
        // Time j was undrawable or the end, so the outer loop moves on from it and always
        // finishes.
        i = j;
    }
}

}  // namespace

void plotEnvelope(const std::filesystem::path& stem, const std::string& title, const LogLogEnvelope& e,
                  const std::vector<LogLogCurve>& cases, const std::string& unit) {
    Range x, y;
    for (std::size_t i = 0; i < e.elapsed.size(); ++i) {
        if (!(e.elapsed[i] > 0)) continue;
        x.add(e.elapsed[i]);
        // Only the outer percentiles are needed, because the median lies between them. NaN fails
        // the test and leaves the range alone.
        for (const PercentileBand* b : {&e.change, &e.derivative})
            for (double v : {b->p10[i], b->p90[i]})
                if (v > 0) y.add(v);
    }
    const Range xd = x.decades();
    Range yd = y.decades();
    // At most six decades are shown, counted down from the top.
    yd.low = std::max(yd.low, yd.high - 6.0);
    // Unlike the range, the corner search includes the median, whose line the legend should not
    // cover either.
    std::vector<PlotPoint> drawn;
    for (std::size_t i = 0; i < e.elapsed.size(); ++i)
        for (const PercentileBand* b : {&e.change, &e.derivative})
            for (double v : {b->p10[i], b->p50[i], b->p90[i]})
                if (e.elapsed[i] > 0 && v > 0) drawn.push_back({std::log10(e.elapsed[i]), std::log10(v)});
    const PLINT corner = quietCorner(drawn, xd.low, xd.high, yd.low, yd.high);
    // Translucent fills of this figure's own.
    const int changeFill = colour::zoneFill, derivativeFill = colour::ringFill;

    writeFigure(stem, {1000, 750}, [&](plstream& pls) {
        // Redefines two palette entries with an opacity of a quarter, so the cases show through
        // the bands. This belongs inside the callback: each format has its own stream with a
        // freshly set palette, and other figures keep their colours.
        pls.scol0a(changeFill, 31, 119, 180, 0.25);
        pls.scol0a(derivativeFill, 215, 40, 40, 0.25);
        pls.adv(0);
        pls.vpor(0.12, 0.95, 0.12, 0.9);
        pls.wind(xd.low, xd.high, yd.low, yd.high);
        drawGridAndFrame(pls, AxisScale::log, AxisScale::log);
        labelFrame(pls, "Δt (h)", "Δp and derivative (" + unit + ")", title);

        pls.col0(colour::lightGrey);
        pls.width(0.5);
        for (const LogLogCurve& c : cases) {
            drawLine(pls, c.elapsed, c.change);
            drawLine(pls, c.elapsed, c.derivative);
        }
        pls.col0(changeFill);
        fillBand(pls, e.elapsed, e.change);
        pls.col0(derivativeFill);
        fillBand(pls, e.elapsed, e.derivative);
        for (const auto& [band, col] : {std::pair{&e.change, colour::blue}, std::pair{&e.derivative, colour::red}}) {
            pls.col0(col);
            pls.width(1.0);
            drawLine(pls, e.elapsed, band->p10);
            drawLine(pls, e.elapsed, band->p90);
            pls.width(2.5);
            drawLine(pls, e.elapsed, band->p50);
        }
        pls.width(1.0);

        // Named apart from the call because the legend takes a bare pointer to its characters. The
        // number comes from the envelope, not from how many curves were passed in.
        const std::string cases = std::to_string(e.cases) + " cases";
        const char* texts[] = {"Δp: P50", "Δp: P10 to P90", "derivative: P50", "derivative: P10 to P90", cases.c_str()};
        // The arrays run in parallel, one element per legend entry. Line entries use the line
        // colours, styles and widths, box entries the box ones; the values at the other positions
        // are fillers.
        PLINT opts[] = {PL_LEGEND_LINE, PL_LEGEND_COLOR_BOX, PL_LEGEND_LINE, PL_LEGEND_COLOR_BOX, PL_LEGEND_LINE};
        PLINT lineColours[] = {colour::blue, 0, colour::red, 0, colour::lightGrey};
        PLINT styles[] = {1, 1, 1, 1, 1};
        PLFLT widths[] = {2.5, 1, 2.5, 1, 0.5};
        PLINT boxColours[] = {0, changeFill, 0, derivativeFill, 0};
        PLINT patterns[] = {0, 0, 0, 0, 0};
        PLFLT scales[] = {1, 0.8, 1, 0.8, 1};
        PLFLT boxWidths[] = {0, 1, 0, 1, 0};
        PLINT textColours[] = {colour::black, colour::black, colour::black, colour::black, colour::black};
        PLFLT w = 0, h = 0;
        pls.legend(&w, &h, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX, PL_POSITION_INSIDE | corner,
                   0.02, 0.02, 0.08, colour::background, colour::black, 1, 0, 0, 5, opts, 1.0, 0.9, 1.8, 0.0,
                   textColours, texts, boxColours, patterns, scales, boxWidths, lineColours, styles, widths, nullptr,
                   nullptr, nullptr, nullptr);
    });
}

}  // namespace welltest::app
