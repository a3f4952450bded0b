/*
 * Draws grid, frame and labels in a window the caller has already set, the grey grid first so that
 * the black frame and ticks lie over it.
 */
#include "plot/PlotFrame.h"

#include <plplot/plstream.h>

#include "plot/Figure.h"

namespace welltest::app {

void drawGridAndFrame(plstream& pls, AxisScale x, AxisScale y) {
    const bool logX = x == AxisScale::log, logY = y == AxisScale::log;
    pls.col0(colour::lightGrey);
    pls.width(0.5);
    pls.box(logX ? "glh" : "g", 0, 0, logY ? "glh" : "g", 0, 0);
    pls.col0(colour::black);
    pls.width(1.0);
    pls.box(logX ? "bclnst" : "bcnst", 0, 0, logY ? "bclnstv" : "bcnstv", 0, 0);
}

void labelFrame(plstream& pls, const std::string& xLabel, const std::string& yLabel, const std::string& title) {
    pls.schr(0, 1.1);
    pls.lab(xLabel.c_str(), yLabel.c_str(), title.c_str());
    // Back to the default size, or later text would come out enlarged.
    pls.schr(0, 1.0);
}

}  // namespace welltest::app
