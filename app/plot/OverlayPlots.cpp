/*
 * Draws measured data against a model as three figures: log-log change and derivative, pressure
 * history above a rate panel, and residuals with a band of twice their RMS. The plot functions
 * first gather axis ranges from their input, then hand writeFigure a callback that sets page,
 * viewport and window, in that order, because PLplot places what follows by the current window.
 * Colour, width, line style and character size are state of the stream, carried from one call to
 * the next, so steps that change them for one curve set them back. Legends and value boxes come
 * after the curves of their panel, since their filled background covers what lies beneath.
 */
#include "plot/OverlayPlots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <plplot/plstream.h>

#include "plot/Figure.h"
#include "plot/PlotAxes.h"
#include "plot/QuietCorner.h"
#include "plot/RateSteps.h"

namespace welltest::app {

namespace {

// One legend entry: a line, or a symbol.
struct LegendEntry {
    std::string text;
    int colour = colour::black;
    bool line = true;
    // PLplot line style, used by line entries: 1 is continuous, 2 dashed. It has to match the lsty
    // in force when the curve was drawn.
    int style = 1;
    // Not owned: the text must outlive the drawLegend call, which string literals do.
    const char* symbol = "";
};

// Turns the entries into the parallel arrays PLplot's legend takes, one element per entry in each.
// A kind's unused settings are filled in too, so that index i means the same entry in every array.
void drawLegend(plstream& pls, const std::vector<LegendEntry>& entries, PLINT position) {
    if (entries.empty()) return;
    // These point into the entries' own strings, so the entries must stay unchanged until the
    // legend is drawn.
    std::vector<const char*> texts, symbols;
    std::vector<PLINT> opts, colours, styles, textColours, symbolNumbers;
    std::vector<PLFLT> widths, scales;
    for (const LegendEntry& e : entries) {
        texts.push_back(e.text.c_str());
        opts.push_back(e.line ? PL_LEGEND_LINE : PL_LEGEND_SYMBOL);
        colours.push_back(e.colour);
        styles.push_back(e.style);
        widths.push_back(e.line ? 2.0 : 1.0);
        textColours.push_back(colour::black);
        symbols.push_back(e.symbol);
        // A symbol entry repeats its glyph three times across the key area; a line entry has none.
        symbolNumbers.push_back(e.line ? 0 : 3);
        scales.push_back(0.8);
    }
    PLFLT w = 0, h = 0;
    // The colours go in twice, once for lines and once for symbols, and the option of each entry
    // decides which applies. w and h receive the legend's size, which is not used here.
    pls.legend(&w, &h, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX, PL_POSITION_INSIDE | position, 0.02, 0.02,
               0.08, colour::background, colour::black, 1, 0, 0, static_cast<PLINT>(entries.size()), opts.data(), 1.0,
               0.9, 1.8, 0.0, textColours.data(), texts.data(), nullptr, nullptr, nullptr, nullptr, colours.data(),
               styles.data(), widths.data(), colours.data(), scales.data(), symbolNumbers.data(), symbols.data());
}

// Text alone in a framed box (a match's fitted values), at `position`
// inside the plot.
void drawTextBox(plstream& pls, const std::vector<std::string>& lines, PLINT position) {
    if (lines.empty()) return;
    const std::size_t n = lines.size();
    std::vector<const char*> texts, symbols(n, "");
    // PL_LEGEND_NONE gives a row without line or symbol, leaving the legend routine to act as a
    // framed text box. The other arrays hold neutral values, one per row.
    std::vector<PLINT> opts(n, PL_LEGEND_NONE), colours(n, colour::black), styles(n, 1), numbers(n, 0);
    std::vector<PLFLT> widths(n, 1.0), scales(n, 1.0);
    for (const std::string& l : lines) texts.push_back(l.c_str());
    PLFLT w = 0, h = 0;
    pls.legend(&w, &h, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX | PL_LEGEND_TEXT_LEFT, PL_POSITION_INSIDE | position,
               0.02, 0.02, 0.0, colour::background, colour::black, 1, 0, 0, static_cast<PLINT>(n), opts.data(), -0.5, 0.85,
               1.8, 0.0, colours.data(), texts.data(), nullptr, nullptr, nullptr, nullptr, colours.data(), styles.data(),
               widths.data(), colours.data(), scales.data(), numbers.data(), symbols.data());
}

// log10 of the positive pairs.
void logPairs(const std::vector<double>& x, const std::vector<double>& y, std::vector<PLFLT>& lx,
              std::vector<PLFLT>& ly) {
    // Emptied first, so callers can reuse the same two buffers for curve after curve. The
    // comparison with zero also drops NaN, the mark for a missing value: x = {0, 10, 100} with y =
    // {5, NaN, 1000} leaves the single point (2, 3).
    lx.clear();
    ly.clear();
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i)
        if (x[i] > 0.0 && y[i] > 0.0) {
            lx.push_back(std::log10(x[i]));
            ly.push_back(std::log10(y[i]));
        }
}

// Glyphs of data points: smaller the more there are, so that a gauge's
// thousands of points stay points.
double glyphSize(std::size_t points) { return points > 1000 ? 0.35 : points > 200 ? 0.55 : 0.8; }

// Draws only the grid, in thin light grey, and leaves a black pen of width 1 for the axes that the
// caller draws over it. An option beginning with l adds grid lines at the logarithmic
// subdivisions. The window must already be set.
void frame(plstream& pls, const char* xopt, const char* yopt) {
    pls.col0(colour::lightGrey);
    pls.width(0.5);
    pls.box(xopt[0] == 'l' ? "glh" : "g", 0, 0, yopt[0] == 'l' ? "glh" : "g", 0, 0);
    pls.col0(colour::black);
    pls.width(1.0);
}

}  // namespace

void plotLogLogOverlay(const std::filesystem::path& stem, const std::string& title,
                       const std::vector<LogLogPair>& pairs, const std::string& changeUnit,
                       const std::vector<std::string>& values) {
    // Only positive values count towards the ranges, as logPairs draws no others.
    Range x, y;
    for (const LogLogPair& p : pairs) {
        for (const auto* v : {&p.dataElapsed, &p.modelElapsed})
            for (double t : *v)
                if (t > 0.0) x.add(t);
        for (const auto* v : {&p.dataChange, &p.dataDerivative, &p.modelChange, &p.modelDerivative})
            for (double d : *v)
                if (d > 0.0) y.add(d);
    }
    const Range xd = x.decades();
    Range yd = y.decades();
    // Shows at most six decades below the top, so a few tiny derivatives cannot flatten the
    // curves: limits of -5 and 3 become -3 and 3.
    yd.low = std::max(yd.low, yd.high - 6.0);
    writeFigure(stem, {1000, 750}, [&](plstream& pls) {
        pls.adv(0);
        pls.vpor(0.12, 0.95, 0.1, 0.9);
        pls.wind(xd.low, xd.high, yd.low, yd.high);
        frame(pls, "l", "l");
        pls.box("bclnst", 0, 0, "bclnstv", 0, 0);
        pls.schr(0, 1.1);
        pls.lab("Δt (h)", ("Δp and derivative (" + changeUnit + ")").c_str(), title.c_str());
        pls.schr(0, 1.0);
        // Built inside the callback, so that each run of it starts with an empty legend and no
        // collected points.
        std::vector<LegendEntry> legend;
        std::vector<PLFLT> lx, ly;
        std::vector<PlotPoint> drawn;
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            const LogLogPair& p = pairs[k];
            // One colour per pair, shared by its four curves; glyphs tell data from model lines,
            // and glyph shape or dashes tell derivative from change.
            const int col = colour::series(static_cast<int>(k));
            pls.col0(col);
            pls.schr(0, 0.8);  // the glyphs' size
            logPairs(p.dataElapsed, p.dataChange, lx, ly);
            if (!lx.empty()) pls.string(static_cast<PLINT>(lx.size()), lx.data(), ly.data(), "○");
            logPairs(p.dataElapsed, p.dataDerivative, lx, ly);
            if (!lx.empty()) pls.string(static_cast<PLINT>(lx.size()), lx.data(), ly.data(), "△");
            pls.width(2.0);
            pls.lsty(1);
            logPairs(p.modelElapsed, p.modelChange, lx, ly);
            // A line needs two points. Values dropped by logPairs leave no gap: the line joins the
            // neighbours on either side.
            if (lx.size() > 1) pls.line(static_cast<PLINT>(lx.size()), lx.data(), ly.data());
            pls.lsty(2);
            logPairs(p.modelElapsed, p.modelDerivative, lx, ly);
            if (lx.size() > 1) pls.line(static_cast<PLINT>(lx.size()), lx.data(), ly.data());
            pls.lsty(1);
            // The points are collected only when there is a box to place. They are kept as log10
            // values because quietCorner gets the window's limits in the same units.
            if (!values.empty())
                for (const auto* v : {&p.dataChange, &p.dataDerivative, &p.modelChange, &p.modelDerivative}) {
                    // Compares addresses, not contents, to pair each curve with its own times.
                    logPairs(v == &p.dataChange || v == &p.dataDerivative ? p.dataElapsed : p.modelElapsed, *v, lx, ly);
                    for (std::size_t i = 0; i < lx.size(); ++i) drawn.push_back({lx[i], ly[i]});
                }
            pls.width(1.0);
            pls.schr(0, 1.0);
            legend.push_back({p.label + ": data Δp", col, false, 1, "○"});
            legend.push_back({p.label + ": data derivative", col, false, 1, "△"});
            legend.push_back({p.label + ": model Δp", col, true, 1, ""});
            legend.push_back({p.label + ": model derivative", col, true, 2, ""});
        }
        const PLINT legendCorner = PL_POSITION_BOTTOM | PL_POSITION_RIGHT;
        drawLegend(pls, legend, legendCorner);
        if (!values.empty())
            drawTextBox(pls, values, quietCorner(drawn, xd.low, xd.high, yd.low, yd.high, 0.4, 0.35, legendCorner));
    });
}

void plotHistoryOverlay(const std::filesystem::path& stem, const std::string& title, const HistoryPair& h,
                        const std::vector<std::string>& values) {
    Range t, p, q;
    // Zero is put into the time and rate ranges, so the axes include the start and the zero-rate
    // level whatever the samples are. The periods widen the rate axis only, not the time axis.
    t.add(0.0);
    q.add(0.0);
    for (double v : h.dataTime) t.add(v);
    for (double v : h.modelTime) t.add(v);
    for (double v : h.dataPressure) p.add(v);
    for (double v : h.modelPressure) p.add(v);
    for (const FlowPeriod& fp : h.periods) q.add(fp.rate);
    Range pr = p.padded(0.05);
    const Range qr = q.padded(0.1);
    if (!values.empty()) {
        // A history fills its panel's width: room for the values' box is
        // made above the pressures (each line about 28 of the panel's 432
        // pixels) rather than found.
        const double share = std::min(0.6, (28.0 * static_cast<double>(values.size()) + 24.0) / 432.0);
        // Stretches the axis so that the pressures keep the lower 1 - share of the panel. Five
        // values give share = 164 / 432 = 0.38, and a span of 10 becomes 16.1; from nine values on
        // the cap of 0.6 holds, a stretch of 2.5 times. The 432 pixels are the page height of 800
        // times the viewport's 0.92 - 0.38, so these must change together.
        pr.high = pr.low + (pr.high - pr.low) / (1.0 - share);
    }
    writeFigure(stem, {1000, 800}, [&](plstream& pls) {
        pls.adv(0);
        pls.vpor(0.1, 0.95, 0.38, 0.92);
        pls.wind(t.low, t.high, pr.low, pr.high);
        frame(pls, "", "");
        // No n among the x options: the time axis is numbered only on the rate panel below.
        pls.box("bcst", 0, 0, "bcnstv", 0, 0);
        pls.mtex("l", 5.0, 0.5, 0.5, ("pressure (" + h.pressureUnit + ")").c_str());
        pls.mtex("t", 1.5, 0.5, 0.5, title.c_str());
        pls.col0(colour::grey);
        pls.schr(0, glyphSize(h.dataTime.size()));
        // The count comes from the times alone, so there must be at least as many pressures as
        // times; the same holds for the model.
        if (!h.dataTime.empty())
            pls.string(static_cast<PLINT>(h.dataTime.size()), h.dataTime.data(), h.dataPressure.data(), "○");
        pls.schr(0, 1.0);
        pls.col0(colour::red);
        pls.width(2.0);
        if (h.modelTime.size() > 1)
            pls.line(static_cast<PLINT>(h.modelTime.size()), h.modelTime.data(), h.modelPressure.data());
        pls.width(1.0);
        const PLINT legendCorner = PL_POSITION_BOTTOM | PL_POSITION_RIGHT;
        drawLegend(pls, {{h.well + ": data", colour::grey, false, 1, "○"}, {h.well + ": model", colour::red, true, 1, ""}},
                   legendCorner);
        if (!values.empty()) {
            std::vector<PlotPoint> drawn;
            for (std::size_t i = 0; i < h.dataTime.size(); ++i) drawn.push_back({h.dataTime[i], h.dataPressure[i]});
            for (std::size_t i = 0; i < h.modelTime.size(); ++i) drawn.push_back({h.modelTime[i], h.modelPressure[i]});
            drawTextBox(pls, values, quietCorner(drawn, t.low, t.high, pr.low, pr.high, 0.4, 0.35, legendCorner));
        }
        // A second viewport on the same page, hence no adv. It has the same left and right edges
        // and time limits as the pressure panel, which keeps equal times above one another.
        pls.vpor(0.1, 0.95, 0.1, 0.32);
        pls.wind(t.low, t.high, qr.low, qr.high);
        frame(pls, "", "");
        pls.box("bcnst", 0, 0, "bcnstv", 0, 0);
        pls.mtex("b", 3.0, 0.5, 0.5, "time (h)");
        pls.mtex("l", 5.0, 0.5, 0.5, ("rate (" + h.rateUnit + ")").c_str());
        drawRateSteps(pls, h.periods, 0.0, colour::blue);
    });
}

void plotResiduals(const std::filesystem::path& stem, const std::string& title, const std::vector<double>& time,
                   const std::vector<double>& residualIn, const std::string& unitIn) {
    // Residuals of a good match are gauge noise: kPa reads better than
    // powers of ten of MPa.
    double largest = 0.0;
    // NaN and infinite residuals have no say in the choice of unit.
    for (double v : residualIn)
        if (std::isfinite(v)) largest = std::max(largest, std::fabs(v));
    // Strictly below 0.1: a largest residual of 0.02 MPa is drawn as 20 kPa, while exactly 0.1
    // stays in MPa. Other units are never converted.
    const bool kPa = unitIn == "MPa" && largest < 0.1;
    std::vector<double> residual = residualIn;
    if (kPa)
        for (double& v : residual) v *= 1000.0;
    const std::string unitText = kPa ? "kPa" : unitIn;
    // Points into unitText, which must therefore live until the figure is written.
    const char* unit = unitText.c_str();
    Range t, r;
    double sum = 0.0;
    // Works on the converted values, so the RMS and its label are in the unit drawn. There must be
    // a residual for each time.
    for (std::size_t i = 0; i < time.size(); ++i) {
        t.add(time[i]);
        r.add(residual[i]);
        sum += residual[i] * residual[i];
    }
    const double rms = time.empty() ? 0.0 : std::sqrt(sum / time.size());
    // Brings the band's lines into the range, as they can lie beyond the data: residuals 3 and -4
    // have an RMS of 3.54 and a band of ±7.07.
    r.add(2.0 * rms);
    r.add(-2.0 * rms);
    const Range rr = r.padded(0.08);
    char rmsText[64];
    // snprintf cuts a long unit short rather than write past the buffer.
    std::snprintf(rmsText, sizeof rmsText, "±2 × RMS (%.3g %s)", rms, unit);
    writeFigure(stem, {1000, 600}, [&](plstream& pls) {
        pls.adv(0);
        pls.vpor(0.12, 0.95, 0.12, 0.9);
        // With no samples the time axis runs from 0 to 1, so that the window still has a width.
        pls.wind(t.empty() ? 0.0 : t.low, t.empty() ? 1.0 : t.high, rr.low, rr.high);
        frame(pls, "", "");
        pls.box("bcnst", 0, 0, "bcnstv", 0, 0);
        pls.lab("time (h)", (std::string("model − data (") + unit + ")").c_str(), title.c_str());
        const PLFLT x[2] = {t.low, t.high};
        PLFLT zero[2] = {0.0, 0.0};
        pls.col0(colour::black);
        pls.line(2, x, zero);
        pls.col0(colour::orange);
        pls.lsty(2);
        for (double level : {2.0 * rms, -2.0 * rms}) {
            PLFLT y[2] = {level, level};
            pls.line(2, x, y);
        }
        pls.lsty(1);
        pls.col0(colour::blue);
        // Set from the number of points for the glyphs alone, and put back to 1 before the legend.
        pls.schr(0, glyphSize(time.size()));
        if (!time.empty()) pls.string(static_cast<PLINT>(time.size()), time.data(), residual.data(), "○");
        pls.schr(0, 1.0);
        drawLegend(pls, {{"residual", colour::blue, false, 1, "○"}, {rmsText, colour::orange, true, 2, ""}},
                   PL_POSITION_TOP | PL_POSITION_RIGHT);
    });
}

}  // namespace welltest::app
