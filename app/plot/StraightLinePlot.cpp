/*
 * Draws a prepared figure and hands the drawing to writeFigure as a callback. The axis ranges are
 * settled first, from the finite points, the line's ends and the marker. The callback then sets
 * the window and draws the frame, the points, the line, the marker and the annotations in turn, so
 * later items lie over earlier ones. Size, width and colour are state of the stream and are set
 * anew between steps.
 */
#include "plot/StraightLinePlot.h"

#include <cmath>

#include <plplot/plstream.h>

#include "plot/Figure.h"
#include "plot/PlotAxes.h"
#include "plot/PlotFrame.h"

namespace welltest::app {

void plotStraightLine(const std::filesystem::path& stem, const StraightLineFigure& f) {
    Range x, y;
    for (std::size_t i = 0; i < f.x.size(); ++i)
        if (std::isfinite(f.x[i]) && std::isfinite(f.y[i])) {
            x.add(f.x[i]);
            y.add(f.y[i]);
        }
    // The line may reach far beyond the points, as it does towards p*, so its ends must widen the
    // ranges or it would be cut off at the frame.
    x.add(f.lineFrom.first);
    x.add(f.lineTo.first);
    y.add(f.lineFrom.second);
    y.add(f.lineTo.second);
    if (f.marker) {
        x.add(f.marker->first);
        y.add(f.marker->second);
    }
    Range xr = x.padded(0.03), yr = y.padded(0.05);
    // These x values are already logarithms, so they are only rounded outwards: -0.3 to 1.2
    // becomes -1 to 2. If all lie exactly at 2, the axis runs from 2 to 3, because a window needs
    // some width.
    if (f.logX) xr = {std::floor(x.low), std::ceil(x.high) > std::floor(x.low) ? std::ceil(x.high) : std::floor(x.low) + 1};
    writeFigure(stem, {1000, 750}, [&](plstream& pls) {
        pls.adv(0);
        pls.vpor(0.12, 0.95, 0.13, 0.9);
        // Swapping the window's limits reverses the axis, and the data keep their true values.
        if (f.reverseX) pls.wind(xr.high, xr.low, yr.low, yr.high);
        else pls.wind(xr.low, xr.high, yr.low, yr.high);
        drawGridAndFrame(pls, f.logX ? AxisScale::log : AxisScale::linear, AxisScale::linear);
        labelFrame(pls, f.xLabel, f.yLabel, f.title);
        std::vector<PLFLT> ox, oy, ix, iy;
        for (std::size_t i = 0; i < f.x.size(); ++i) {
            if (!std::isfinite(f.x[i]) || !std::isfinite(f.y[i])) continue;
            const bool in = i >= f.first && i <= f.last;
            (in ? ix : ox).push_back(f.x[i]);
            (in ? iy : oy).push_back(f.y[i]);
        }
        const double size = f.x.size() > 300 ? 0.45 : 0.7;
        pls.ssym(0, size);
        pls.schr(0, size);
        pls.col0(colour::grey);
        if (!ox.empty()) pls.string(static_cast<PLINT>(ox.size()), ox.data(), oy.data(), "○");
        pls.col0(colour::blue);
        if (!ix.empty()) pls.string(static_cast<PLINT>(ix.size()), ix.data(), iy.data(), "○");
        pls.schr(0, 1.0);
        PLFLT lx[2] = {f.lineFrom.first, f.lineTo.first}, ly[2] = {f.lineFrom.second, f.lineTo.second};
        pls.col0(colour::red);
        pls.width(2.0);
        pls.line(2, lx, ly);
        pls.width(1.0);
        if (f.marker) {
            PLFLT mx = f.marker->first, my = f.marker->second;
            pls.ssym(0, 1.2);
            pls.string(1, &mx, &my, "×");
            pls.ptex(mx, my, f.reverseX ? -1.0 : 1.0, 0.0, 1.1, (f.markerLabel + " ").c_str());  // reading left to right on screen
        }
        // The results in the corner the points leave free: bottom right
        // under a rising curve, top right over a falling one.
        pls.col0(colour::black);
        const bool rising = f.y.size() < 2 || f.y.back() >= f.y.front();
        const std::size_t n = f.annotations.size();
        pls.schr(0, 0.85);
        for (std::size_t i = 0; i < n; ++i) {
            // Rows count inwards from the frame, hence the minus sign below. With three texts, a
            // rising curve puts them at 5.5, 4 and 2.5 above the bottom, a falling one at 2, 3.5
            // and 5 below the top, so the first text is uppermost in both cases.
            const double row = rising ? 1.0 + 1.5 * static_cast<double>(n - i) : 2.0 + 1.5 * static_cast<double>(i);
            pls.mtex(rising ? "b" : "t", -row, 0.97, 1.0, f.annotations[i].c_str());
        }
        pls.schr(0, 1.0);
    });
}

}  // namespace welltest::app
