#include "plot/LogLogPlot.h"

#include <cmath>

#include <plplot/plstream.h>

#include "plot/Figure.h"
#include "plot/PlotAxes.h"

namespace welltest::app {

void plotLogLog(const std::filesystem::path& stem, const std::string& title, const std::vector<LogLogCurve>& curves) {
    Range x, y;
    for (const LogLogCurve& c : curves) {
        for (std::size_t i = 0; i < c.elapsed.size(); ++i) {
            if (!(c.elapsed[i] > 0)) continue;
            x.add(c.elapsed[i]);
            if (c.change[i] > 0) y.add(c.change[i]);
            if (i < c.derivative.size() && c.derivative[i] > 0) y.add(c.derivative[i]);
        }
    }
    const Range xd = x.decades();
    Range yd = y.decades();
    // Six decades below the largest value are enough to read; what lies
    // lower is rounding noise (an observation well before the pressure
    // arrives, for one).
    yd.low = std::max(yd.low, yd.high - 6.0);
    writeFigure(stem, {1000, 750}, [&](plstream& pls) {
        pls.adv(0);
        pls.vpor(0.12, 0.95, 0.1, 0.9);
        pls.wind(xd.low, xd.high, yd.low, yd.high);
        pls.col0(colour::lightGrey);
        pls.width(0.5);
        pls.box("glh", 0, 0, "glh", 0, 0);  // decade and sub-decade grid
        pls.col0(colour::black);
        pls.width(1.0);
        pls.box("bclnst", 0, 0, "bclnstv", 0, 0);
        pls.schr(0, 1.1);
        pls.lab("Δt (h)", "Δp and derivative (MPa)", title.c_str());
        pls.schr(0, 1.0);

        std::vector<std::string> texts;
        std::vector<PLINT> opts, lineColours, lineStyles, symbolColours, symbolNumbers, textColours;
        std::vector<PLFLT> lineWidths, symbolScales;
        std::vector<const char*> symbols;
        for (std::size_t k = 0; k < curves.size(); ++k) {
            const LogLogCurve& c = curves[k];
            const int col = colour::series(static_cast<int>(k));
            std::vector<PLFLT> lx, ly, dx, dy;
            for (std::size_t i = 0; i < c.elapsed.size(); ++i) {
                if (!(c.elapsed[i] > 0)) continue;
                if (c.change[i] > 0) {
                    lx.push_back(std::log10(c.elapsed[i]));
                    ly.push_back(std::log10(c.change[i]));
                }
                if (i < c.derivative.size() && c.derivative[i] > 0) {
                    dx.push_back(std::log10(c.elapsed[i]));
                    dy.push_back(std::log10(c.derivative[i]));
                }
            }
            pls.col0(col);
            pls.width(2.0);
            pls.lsty(1);
            if (lx.size() > 1) pls.line(static_cast<PLINT>(lx.size()), lx.data(), ly.data());
            pls.width(1.0);
            if (!dx.empty()) {
                pls.ssym(0, 0.8);
                pls.string(static_cast<PLINT>(dx.size()), dx.data(), dy.data(), "○");
            }
            texts.push_back(c.label + ": Δp");
            opts.push_back(PL_LEGEND_LINE);
            lineColours.push_back(col);
            lineStyles.push_back(1);
            lineWidths.push_back(2.0);
            symbolColours.push_back(col);
            symbolNumbers.push_back(0);
            symbolScales.push_back(1.0);
            symbols.push_back("");
            textColours.push_back(colour::black);
            texts.push_back(c.label + ": derivative");
            opts.push_back(PL_LEGEND_SYMBOL);
            lineColours.push_back(col);
            lineStyles.push_back(1);
            lineWidths.push_back(1.0);
            symbolColours.push_back(col);
            symbolNumbers.push_back(3);
            symbolScales.push_back(0.8);
            symbols.push_back("○");
            textColours.push_back(colour::black);
        }
        if (!texts.empty()) {
            std::vector<const char*> textPtrs;
            for (const auto& t : texts) textPtrs.push_back(t.c_str());
            PLFLT w = 0, h = 0;
            pls.legend(&w, &h, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX, PL_POSITION_INSIDE | PL_POSITION_BOTTOM | PL_POSITION_RIGHT,
                       0.02, 0.02, 0.08, colour::background, colour::black, 1, 0, 0, static_cast<PLINT>(texts.size()),
                       opts.data(), 1.0, 0.9, 1.8, 0.0, textColours.data(), textPtrs.data(), nullptr, nullptr, nullptr,
                       nullptr, lineColours.data(), lineStyles.data(), lineWidths.data(), symbolColours.data(),
                       symbolScales.data(), symbolNumbers.data(), symbols.data());
        }
    });
}

}  // namespace welltest::app
