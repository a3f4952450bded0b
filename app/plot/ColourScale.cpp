/*
 * Maps parameter values to positions from 0 to 1 on PLplot's continuous colour map and draws the
 * bar that explains them. colourScaleOf fixes the ends, position places a value between them, and
 * drawColourBar paints the same 0 to 1 range, so a curve and the bar agree in colour.
 * useSequentialColours must have been called on the stream before either is drawn.
 */
#include "plot/ColourScale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <plplot/plstream.h>

#include "plot/Figure.h"
#include "plot/PlotAxes.h"

namespace welltest::app {

// On a log scale from 1 to 100 the value 10 lies at (1 - 0) / (2 - 0) = 0.5. Values beyond the
// ends take the end colours, and a scale without width gives the middle instead of dividing by
// zero.
double ColourScale::position(double v) const {
    const double a = log ? std::log10(low) : low, b = log ? std::log10(high) : high;
    const double x = log ? std::log10(v) : v;
    if (!(b > a)) return 0.5;
    return std::clamp((x - a) / (b - a), 0.0, 1.0);
}

ColourScale colourScaleOf(const std::vector<double>& values, bool log) {
    Range r;
    for (double v : values)
        if (!log || v > 0.0) r.add(v);
    ColourScale s;
    // Without usable values the scale falls back to linear 0 to 1 even if log was asked for, since
    // the default low of 0 has no logarithm.
    s.log = log && !r.empty();
    if (r.empty()) return s;
    s.low = r.low;
    s.high = r.high;
    if (s.high == s.low) {  // one value: a scale around it
        // Keeps the value in the middle: 10 becomes 5 to 20 on a log scale and 9 to 11 on a linear
        // one. The minimum of 0.5 gives a value of 0 some width too.
        s.low = s.log ? s.low / 2.0 : s.low - std::max(std::fabs(s.low) * 0.1, 0.5);
        s.high = s.log ? s.high * 2.0 : s.high + std::max(std::fabs(s.high) * 0.1, 0.5);
    }
    return s;
}

void useSequentialColours(plstream& pls) {
    // Five stops of an even-lightness sequence (viridis-like), in RGB.
    static const PLFLT at[] = {0.0, 0.25, 0.5, 0.75, 1.0};
    static const PLFLT r[] = {68 / 255.0, 59 / 255.0, 33 / 255.0, 94 / 255.0, 253 / 255.0};
    static const PLFLT g[] = {1 / 255.0, 82 / 255.0, 145 / 255.0, 201 / 255.0, 231 / 255.0};
    static const PLFLT b[] = {84 / 255.0, 139 / 255.0, 140 / 255.0, 98 / 255.0, 37 / 255.0};
    pls.scmap1n(256);
    pls.scmap1l(true, 5, at, r, g, b);
}

void drawColourBar(plstream& pls, const ColourScale& scale, const std::string& label, double x0, double x1, double y0,
                   double y1) {
    const double a = scale.log ? std::log10(scale.low) : scale.low;
    const double b = scale.log ? std::log10(scale.high) : scale.high;
    pls.vpor(x0, x1, y0, y1);
    pls.wind(0.0, 1.0, a, b);
    const int steps = 128;
    for (int i = 0; i < steps; ++i) {
        // The upper edge of one strip is computed exactly like the lower edge of the next, so no
        // gaps open between them. Each strip takes the colour of its midpoint.
        const PLFLT lo = a + (b - a) * i / steps, hi = a + (b - a) * (i + 1) / steps;
        const PLFLT x[] = {0.0, 1.0, 1.0, 0.0}, y[] = {lo, lo, hi, hi};
        pls.col1((i + 0.5) / steps);
        pls.fill(4, x, y);
    }
    pls.col0(colour::black);
    if (!scale.log) {
        pls.box("bc", 0, 0, "bcmstv", 0, 0);
    } else {
        // Decade labels alone say little over a range of a factor ten or
        // less: values of 1, 2 and 5 (and 3) times a power of ten instead.
        pls.box("bc", 0, 0, "bc", 0, 0);
        // Tries the densest set first and keeps the first with at most eight ticks. From 1 to 100
        // the sets give 13, 9 and then 7 ticks, so 1, 2, 5 is used. Powers of ten alone are kept
        // however many there are.
        std::vector<double> ticks;
        for (const std::vector<double>& mantissas :
             {std::vector<double>{1, 1.5, 2, 3, 5, 7}, {1, 2, 3, 5}, {1, 2, 5}, {1, 3}, {1}}) {
            ticks.clear();
            for (int e = static_cast<int>(std::floor(a)) - 1; e <= static_cast<int>(std::ceil(b)); ++e)
                for (double m : mantissas) {
                    const double v = m * std::pow(10.0, e);
                    // The small tolerance keeps a tick that falls on an end of the scale despite
                    // rounding in log10.
                    if (std::log10(v) >= a - 1e-9 && std::log10(v) <= b + 1e-9) ticks.push_back(v);
                }
            if (ticks.size() <= 8) break;
        }
        for (double v : ticks) {
            const double y = std::log10(v);
            const PLFLT tx[] = {0.7, 1.0}, ty[] = {y, y};
            pls.line(2, tx, ty);
            char text[32];
            std::snprintf(text, sizeof text, "%g", v);
            pls.mtex("rv", 0.6, (y - a) / (b - a), 0.0, text);
        }
    }
    pls.mtex("r", 4.5, 0.5, 0.5, label.c_str());
}

}  // namespace welltest::app
