/*
 * Draws measured pressures above the rate history in two panels over one time axis. The ranges are
 * gathered first from the samples and the periods, then widened a little, and the page is drawn
 * from top to bottom. Both panels use the same horizontal viewport and time range, so a period
 * boundary above lines up with the rate step below.
 */
#include "plot/MeasuredHistoryPlot.h"

#include <cmath>

#include <plplot/plstream.h>

#include "plot/Figure.h"
#include "plot/PlotAxes.h"
#include "plot/RateSteps.h"

namespace welltest::app {

// The pressures are read by the index of the times, so there must be one for each time. The
// periods follow one another from time 0.
void plotMeasuredHistory(const std::filesystem::path& stem, const std::string& title, const std::vector<double>& time,
                         const std::vector<double>& pressure, const std::vector<FlowPeriod>& periods,
                         const std::string& rateUnit) {
    Range t, p, q;
    for (std::size_t i = 0; i < time.size(); ++i) {
        t.add(time[i]);
        p.add(pressure[i]);
    }
    // Keeps the zero line in the rate panel even when all rates have the same sign.
    q.add(0.0);
    double end = 0.0;
    for (const FlowPeriod& fp : periods) {
        q.add(fp.rate);
        end += fp.duration;
    }
    // The axis covers the whole test from 0 to the last period's end, even where the gauge has no
    // samples; times before 0 extend it to the left.
    t.add(0.0);
    t.add(end);
    const Range pr = p.padded(0.05), qr = q.padded(0.1), tr = t.padded(0.01);
    writeFigure(stem, {1000, 800}, [&](plstream& pls) {
        pls.adv(0);
        pls.vpor(0.1, 0.95, 0.38, 0.92);
        pls.wind(tr.low, tr.high, pr.low, pr.high);
        pls.col0(colour::lightGrey);
        pls.box("g", 0, 0, "g", 0, 0);
        pls.col0(colour::black);
        // No numbers on this time axis: the rate panel below carries them for both.
        pls.box("bcst", 0, 0, "bcnstv", 0, 0);
        pls.mtex("l", 5.0, 0.5, 0.5, "pressure (MPa)");
        pls.mtex("t", 1.5, 0.5, 0.5, title.c_str());
        std::vector<PLFLT> x(time.begin(), time.end()), y(pressure.begin(), pressure.end());
        pls.col0(colour::blue);
        pls.width(1.5);
        if (x.size() > 1) pls.line(static_cast<PLINT>(x.size()), x.data(), y.data());
        pls.width(1.0);
        // The period boundaries, faint, through the pressure panel.
        pls.col0(colour::lightGrey);
        pls.lsty(2);
        double start = 0.0;
        // One pass more than there are periods, to draw the end of the last one. Durations of 10,
        // 5 and 20 h give lines at 0, 10, 15 and 35 h.
        for (std::size_t i = 0; i <= periods.size(); ++i) {
            PLFLT bx[2] = {start, start}, by[2] = {pr.low, pr.high};
            pls.line(2, bx, by);
            if (i < periods.size()) start += periods[i].duration;
        }
        // Without this the rate panel's grid and frame would be dashed too.
        pls.lsty(1);
        pls.vpor(0.1, 0.95, 0.1, 0.32);
        pls.wind(tr.low, tr.high, qr.low, qr.high);
        pls.col0(colour::lightGrey);
        pls.box("g", 0, 0, "g", 0, 0);
        pls.col0(colour::black);
        pls.box("bcnst", 0, 0, "bcnstv", 0, 0);
        pls.mtex("b", 3.0, 0.5, 0.5, "time since the start of period 1 (h)");
        pls.mtex("l", 5.0, 0.5, 0.5, ("rate (" + rateUnit + ")").c_str());
        drawRateSteps(pls, periods, tr.low, colour::red);
    });
}

}  // namespace welltest::app
