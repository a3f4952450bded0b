/*
 * Draws inflow curves, flowing-period points and corner notes in one linear frame of flowing
 * pressure against gas rate. The ranges are gathered from all the data first, because the window
 * has to be set before anything is drawn. writeFigure then runs the same drawing for its devices.
 */
#include "plot/DeliverabilityPlot.h"

#include <cmath>

#include <plplot/plstream.h>

#include "plot/Figure.h"
#include "plot/PlotAxes.h"
#include "plot/PlotFrame.h"

namespace welltest::app {

void plotDeliverability(const std::filesystem::path& stem, const DeliverabilityFigure& f) {
    Range x, y;
    // Zero goes into both ranges so that the origin stays in view and the ranges are defined even
    // without data.
    x.add(0.0);
    y.add(0.0);
    for (const InflowCurve& c : f.curves)
        for (std::size_t i = 0; i < c.rate.size(); ++i) {
            x.add(c.rate[i]);
            y.add(c.pressure[i]);
        }
    for (std::size_t i = 0; i < f.pointRate.size(); ++i) {
        x.add(f.pointRate[i]);
        y.add(f.pointPressure[i]);
    }
    const Range xr = x.padded(0.03), yr = y.padded(0.05);
    writeFigure(stem, {1000, 750}, [&](plstream& pls) {
        pls.adv(0);
        pls.vpor(0.12, 0.95, 0.13, 0.9);
        pls.wind(xr.low, xr.high, yr.low, yr.high);
        drawGridAndFrame(pls, AxisScale::linear, AxisScale::linear);
        labelFrame(pls, "gas rate (Sm3/d)", "flowing pressure p_wf (MPa, gauge)", f.title);
        const int colours[] = {colour::red, colour::blue, colour::green};
        pls.schr(0, 0.85);
        // Colours repeat from the fourth curve on; the first curve is solid, later ones dashed.
        // The negative offset puts the labels inside the frame, at 1.5, 3.0, … character heights
        // below its top.
        for (std::size_t k = 0; k < f.curves.size(); ++k) {
            const InflowCurve& c = f.curves[k];
            std::vector<PLFLT> cx(c.rate.begin(), c.rate.end()), cy(c.pressure.begin(), c.pressure.end());
            pls.col0(colours[k % 3]);
            pls.width(2.0);
            pls.lsty(k == 0 ? 1 : 2);
            if (cx.size() >= 2) pls.line(static_cast<PLINT>(cx.size()), cx.data(), cy.data());
            pls.lsty(1);
            pls.width(1.0);
            pls.mtex("t", -1.5 * static_cast<double>(k + 1), 0.97, 1.0, c.label.c_str());
        }
        std::vector<PLFLT> px(f.pointRate.begin(), f.pointRate.end()), py(f.pointPressure.begin(), f.pointPressure.end());
        pls.col0(colour::black);
        pls.ssym(0, 1.0);
        if (!px.empty()) pls.string(static_cast<PLINT>(px.size()), px.data(), py.data(), "●");
        const std::size_t n = f.annotations.size();
        // Counts down so that the notes read in order: with three, the first sits at -5.5 and the
        // last at -2.5.
        for (std::size_t i = 0; i < n; ++i)
            pls.mtex("b", -1.0 - 1.5 * static_cast<double>(n - i), 0.03, 0.0, f.annotations[i].c_str());
        pls.schr(0, 1.0);
    });
}

}  // namespace welltest::app
