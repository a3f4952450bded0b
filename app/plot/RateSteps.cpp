/*
 * Turns the flow periods into one polyline with two points per period, so that a rate change
 * appears as a vertical segment.
 */
#include "plot/RateSteps.h"

#include <algorithm>

#include <plplot/plstream.h>

namespace welltest::app {

void drawRateSteps(plstream& pls, const std::vector<FlowPeriod>& periods, double from, int colour) {
    // A positive from is clamped to 0, or the line would start by running backwards.
    std::vector<PLFLT> x{std::min(from, 0.0), 0.0}, y{0.0, 0.0};
    double start = 0.0;
    for (const FlowPeriod& fp : periods) {
        x.push_back(start);
        y.push_back(fp.rate);
        start += fp.duration;
        x.push_back(start);
        y.push_back(fp.rate);
    }
    x.push_back(start);
    y.push_back(0.0);
    pls.col0(colour);
    pls.width(2.0);
    pls.line(static_cast<PLINT>(x.size()), x.data(), y.data());
    pls.width(1.0);
}

}  // namespace welltest::app
