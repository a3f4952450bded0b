#include "plot/HistoryPlot.h"

#include <plplot/plstream.h>

#include "plot/Figure.h"
#include "plot/PlotAxes.h"

namespace welltest::app {

namespace {

PLINT legendFor(plstream& pls, const std::vector<WellSeries>& wells) {
    std::vector<const char*> texts;
    std::vector<PLINT> opts, colours, styles, textColours;
    std::vector<PLFLT> widths;
    for (std::size_t k = 0; k < wells.size(); ++k) {
        texts.push_back(wells[k].name.c_str());
        opts.push_back(PL_LEGEND_LINE);
        colours.push_back(colour::series(static_cast<int>(k)));
        styles.push_back(1);
        widths.push_back(2.0);
        textColours.push_back(colour::black);
    }
    PLFLT w = 0, h = 0;
    pls.legend(&w, &h, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX, PL_POSITION_INSIDE | PL_POSITION_BOTTOM | PL_POSITION_RIGHT,
               0.02, 0.03, 0.06, colour::background, colour::black, 1, 0, 0, static_cast<PLINT>(texts.size()), opts.data(),
               1.0, 0.9, 1.8, 0.0, textColours.data(), texts.data(), nullptr, nullptr, nullptr, nullptr, colours.data(),
               styles.data(), widths.data(), nullptr, nullptr, nullptr, nullptr);
    return 0;
}

}  // namespace

void plotHistory(const std::filesystem::path& stem, const std::string& title, const std::vector<WellSeries>& wells,
                 const std::string& rateUnit) {
    Range t, p, q;
    t.add(0.0);
    q.add(0.0);
    for (const WellSeries& w : wells) {
        for (double v : w.time) t.add(v);
        for (double v : w.pressure) p.add(v);
        double end = 0.0;
        for (const FlowPeriod& fp : w.periods) {
            q.add(fp.rate);
            end += fp.duration;
        }
        t.add(end);
    }
    const Range pr = p.padded(0.05), qr = q.padded(0.1);
    writeFigure(stem, {1000, 800}, [&](plstream& pls) {
        pls.adv(0);
        // Pressure, upper panel.
        pls.vpor(0.1, 0.95, 0.38, 0.92);
        pls.wind(t.low, t.high, pr.low, pr.high);
        pls.col0(colour::lightGrey);
        pls.box("g", 0, 0, "g", 0, 0);
        pls.col0(colour::black);
        pls.box("bcst", 0, 0, "bcnstv", 0, 0);
        pls.mtex("l", 5.0, 0.5, 0.5, "pressure (MPa)");
        pls.mtex("t", 1.5, 0.5, 0.5, title.c_str());
        for (std::size_t k = 0; k < wells.size(); ++k) {
            const WellSeries& w = wells[k];
            std::vector<PLFLT> x, y;
            for (std::size_t i = 0; i < w.time.size(); ++i)
                if (std::isfinite(w.pressure[i])) {
                    x.push_back(w.time[i]);
                    y.push_back(w.pressure[i]);
                }
            pls.col0(colour::series(static_cast<int>(k)));
            pls.width(2.0);
            if (x.size() > 1) pls.line(static_cast<PLINT>(x.size()), x.data(), y.data());
            pls.width(1.0);
        }
        legendFor(pls, wells);
        // Rates, lower panel, as steps.
        pls.vpor(0.1, 0.95, 0.1, 0.32);
        pls.wind(t.low, t.high, qr.low, qr.high);
        pls.col0(colour::lightGrey);
        pls.box("g", 0, 0, "g", 0, 0);
        pls.col0(colour::black);
        pls.box("bcnst", 0, 0, "bcnstv", 0, 0);
        pls.mtex("b", 3.0, 0.5, 0.5, "time (h)");
        pls.mtex("l", 5.0, 0.5, 0.5, ("rate (" + rateUnit + ")").c_str());
        for (std::size_t k = 0; k < wells.size(); ++k) {
            std::vector<PLFLT> x{0.0}, y{0.0};
            double start = 0.0;
            for (const FlowPeriod& fp : wells[k].periods) {
                x.push_back(start);
                y.push_back(fp.rate);
                start += fp.duration;
                x.push_back(start);
                y.push_back(fp.rate);
            }
            x.push_back(start);
            y.push_back(0.0);
            pls.col0(colour::series(static_cast<int>(k)));
            pls.width(2.0);
            pls.line(static_cast<PLINT>(x.size()), x.data(), y.data());
            pls.width(1.0);
        }
    });
}

}  // namespace welltest::app
