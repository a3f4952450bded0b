/*
 * Splits the plot into a layout step and a drawing step. historyLayout works out ranges, ticks,
 * labels, frames and legend placement in page pixels, without a PLplot stream; plotHistory then
 * draws from that result for both formats. The order within the layout matters: tick labels decide
 * the left margin, the margin fixes the frames, and the frames are needed to place the legend,
 * which may in turn enlarge the page and move both frames. Anything changed in how the curves are
 * drawn must also be changed in the marks given to the legend search.
 */
#include "plot/HistoryPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <plplot/plstream.h>

#include "plot/TextMetrics.h"

namespace welltest::app {

namespace {

// Pixels of the page before the legend is placed, with y counted upwards from the bottom edge.
constexpr double kPageWidth = 1000.0, kPageHeight = 800.0;
constexpr double kFrameRight = 950.0;
constexpr double kPressureBottom = 330.0, kPressureTop = 736.0;
constexpr double kRateBottom = 80.0, kRateTop = 290.0;
// From the frame to the tick numbers, and from them to the axis label, in
// character heights.
constexpr double kTickGap = 0.9, kLabelGap = 0.7;

// The axis labels PLplot asks for, written with the plot's own ticks.
struct AxisLabels {
    // Set anew for each frame before its box is drawn, as the two frames have different y ticks.
    const LinearTicks* x = nullptr;
    const LinearTicks* y = nullptr;
};

// PLplot calls this for each tick number while it draws a box with the option o. The text is cut
// to the buffer length PLplot gives, and the temporary label string lives until snprintf has
// copied it.
void writeLabel(PLINT axis, PLFLT value, char* text, PLINT length, PLPointer data) {
    const auto* labels = static_cast<const AxisLabels*>(data);
    const LinearTicks* t = axis == PL_X_AXIS ? labels->x : labels->y;
    std::snprintf(text, static_cast<std::size_t>(length), "%s", t ? t->label(value).c_str() : "");
}

// 50000 m³/d reads better as 50 on an axis of 10³ m³/d.
double rateScaleFor(const Range& rates) {
    const double largest = std::max(std::fabs(rates.low), std::fabs(rates.high));
    // Below 10000, and for NaN, rates are plotted as they are. Above, the scale is a power of
    // 1000: for 2500000 the logarithm 6.4 divided by 3 rounds down to 2, giving 10⁶ and a plotted
    // 2.5.
    if (!(largest >= 1e4)) return 1.0;
    return std::pow(10.0, 3.0 * std::floor(std::log10(largest) / 3.0));
}

std::string powerOfTen(double scale) {
    static const char* const superscript[] = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
    std::string out = "10";
    // Turns the exponent into superscripts digit by digit, 1000 into 10³. The scale must be at
    // least 1, as rateScaleFor ensures, because a minus sign would index outside the table.
    for (char c : std::to_string(static_cast<int>(std::lround(std::log10(scale))))) out += superscript[c - '0'];
    return out;
}

}  // namespace

HistoryLayout historyLayout(const std::vector<WellSeries>& wells, const std::string& rateUnit,
                            const std::string& pressureUnit) {
    HistoryLayout L;
    Range t, p, q;
    // Zero belongs to both axes: the rate steps start at time 0 and return to rate 0.
    t.add(0.0);
    q.add(0.0);
    for (const WellSeries& w : wells) {
        for (double v : w.time) t.add(v);
        for (double v : w.pressure) p.add(v);
        // Periods follow one another from time 0, so their summed durations give the end of the
        // rate history, which may lie beyond the last pressure.
        double end = 0.0;
        for (const FlowPeriod& fp : w.periods) {
            q.add(fp.rate);
            end += fp.duration;
        }
        t.add(end);
    }
    // Without any time span the axis gets one hour, since the legend marks below divide by its
    // length.
    if (!(t.high > t.low)) t.high = t.low + 1.0;
    L.time = t;
    L.pressure = p.padded(0.05);
    L.rateScale = rateScaleFor(q);
    const Range qs{q.low / L.rateScale, q.high / L.rateScale};
    L.rate = qs.padded(0.1);
    L.timeTicks = linearTicks(L.time, 8);
    L.pressureTicks = linearTicks(L.pressure, 6);
    L.rateTicks = linearTicks(L.rate, 4);
    L.pressureLabel = "pressure (" + pressureUnit + ")";
    L.rateLabel = "rate (" + (L.rateScale == 1.0 ? rateUnit : powerOfTen(L.rateScale) + " " + rateUnit) + ")";

    // The y labels clear the widest tick number of either frame, at one
    // offset so that they line up.
    const double ch = charHeightPixels(1.0);
    const double widest = std::max(L.pressureTicks.widestLabelEms(), L.rateTicks.widestLabelEms()) * emPixels(ch);
    // With the widest number three character heights wide this gives 0.9 + 3 + 0.7 + 0.5 = 5.1.
    // The final half height reaches from the label's edge to its middle, where mtex places it.
    L.yLabelOffsetChars = kTickGap + widest / ch + kLabelGap + 0.5;
    // A y label no longer than its frame is high: it must not reach the other frame's.
    for (const auto& [text, height] : {std::pair{L.pressureLabel, kPressureTop - kPressureBottom},
                                       std::pair{L.rateLabel, kRateTop - kRateBottom}})
        L.yLabelScale = std::min(L.yLabelScale, 0.95 * height / textWidthPixels(text, ch));
    // Room for the label's outer half and 12 pixels of margin, but never less than 90.
    const double left = std::max(90.0, (L.yLabelOffsetChars + 0.5) * ch + 12.0);
    L.pressureFrame = {left, kPressureBottom, kFrameRight, kPressureTop};
    L.rateFrame = {left, kRateBottom, kFrameRight, kRateTop};

    using Sample = LegendEntry::Sample;
    for (std::size_t k = 0; k < wells.size(); ++k)
        L.legend.entries.push_back({wells[k].name, Sample::line, colour::series(static_cast<int>(k)), 1, 2.0, ""});
    // The curves as fractions of the pressure frame, 0 to 1 in each direction, so that they hold
    // wherever the frame ends up. NaN pressures are left out exactly as in the drawing.
    FrameMarks marks;
    for (const WellSeries& w : wells) {
        std::vector<Point> line;
        for (std::size_t i = 0; i < w.time.size() && i < w.pressure.size(); ++i)
            if (std::isfinite(w.pressure[i]))
                line.push_back({(w.time[i] - L.time.low) / (L.time.high - L.time.low),
                                (w.pressure[i] - L.pressure.low) / (L.pressure.high - L.pressure.low)});
        marks.addLine(std::move(line));
    }
    LegendPlacementRequest rq;
    rq.page = {kPageWidth, kPageHeight};
    rq.frame = L.pressureFrame;
    rq.outside = LegendSide::right;
    rq.outsideOffsetPx = 12.0;
    L.placement = placeLegend(rq, marks, L.legend);
    // A legend to the right widens the page, not the frames; one that needed
    // more height moved the upper frame, and the lower one moves with it.
    const double lift = L.placement.frame.y0 - L.pressureFrame.y0;
    // The lift was taken from the old frame, so this assignment has to follow it. If the upper
    // frame starts at 370 instead of 330, the lower one moves from 80 to 290 up to 120 to 330.
    L.pressureFrame = L.placement.frame;
    L.rateFrame.y0 += lift;
    L.rateFrame.y1 += lift;
    // Rounded up so that no part of the legend is cut off at the page edge.
    L.page = {static_cast<int>(std::ceil(L.placement.page.width)), static_cast<int>(std::ceil(L.placement.page.height))};
    return L;
}

void plotHistory(const std::filesystem::path& stem, const std::string& title, const std::vector<WellSeries>& wells,
                 const std::string& rateUnit, const std::string& pressureUnit) {
    const HistoryLayout L = historyLayout(wells, rateUnit, pressureUnit);
    writeFigure(stem, L.page, [&](plstream& pls, FigureDevice) {
        const double W = L.page.width, H = L.page.height;
        AxisLabels labels;
        pls.slabelfunc(writeLabel, &labels);
        auto frame = [&](const PixelBox& f, const Range& y, const LinearTicks& yTicks, bool timeNumbers) {
            // Viewports are fractions of the page, so the pixel frames are divided by the final,
            // rounded page size.
            pls.vpor(f.x0 / W, f.x1 / W, f.y0 / H, f.y1 / H);
            pls.wind(L.time.low, L.time.high, y.low, y.high);
            // The grid is drawn first, to lie beneath the black frame and ticks.
            pls.col0(colour::lightGrey);
            pls.box("g", L.timeTicks.step, 0, "g", yTicks.step, 0);
            pls.col0(colour::black);
            labels.x = &L.timeTicks;
            labels.y = &yTicks;
            pls.box(timeNumbers ? "bcnsto" : "bcst", L.timeTicks.step, 0, "bcnstvo", yTicks.step, 0);
        };
        pls.adv(0);
        // Pressure, upper frame.
        frame(L.pressureFrame, L.pressure, L.pressureTicks, false);
        pls.schr(kFigureCharHeightMm, L.yLabelScale);
        // mtex counts in current character heights, so the offset is divided by the scale: 6 at a
        // scale of 0.8 becomes 7.5 smaller characters, the same distance. The full height is
        // restored before the title.
        pls.mtex("l", L.yLabelOffsetChars / L.yLabelScale, 0.5, 0.5, L.pressureLabel.c_str());
        pls.schr(kFigureCharHeightMm, 1.0);
        pls.mtex("t", 1.5, 0.5, 0.5, title.c_str());
        for (std::size_t k = 0; k < wells.size(); ++k) {
            const WellSeries& w = wells[k];
            std::vector<PLFLT> x, y;
            for (std::size_t i = 0; i < w.time.size() && i < w.pressure.size(); ++i)
                if (std::isfinite(w.pressure[i])) {
                    x.push_back(w.time[i]);
                    y.push_back(w.pressure[i]);
                }
            // The same index as in the legend, so a well has one colour there and in both frames.
            pls.col0(colour::series(static_cast<int>(k)));
            pls.width(2.0);
            if (x.size() > 1) pls.line(static_cast<PLINT>(x.size()), x.data(), y.data());
            pls.width(1.0);
        }
        // Rates, lower frame, as steps.
        frame(L.rateFrame, L.rate, L.rateTicks, true);
        pls.mtex("b", 3.0, 0.5, 0.5, "time (h)");
        pls.schr(kFigureCharHeightMm, L.yLabelScale);
        pls.mtex("l", L.yLabelOffsetChars / L.yLabelScale, 0.5, 0.5, L.rateLabel.c_str());
        pls.schr(kFigureCharHeightMm, 1.0);
        for (std::size_t k = 0; k < wells.size(); ++k) {
            // Two points per period make the steps. A rate of 100 for 2 h and then 50 for 3 h runs
            // through (0, 0), (0, 100), (2, 100), (2, 50), (5, 50) and back down to (5, 0).
            std::vector<PLFLT> x{0.0}, y{0.0};
            double start = 0.0;
            for (const FlowPeriod& fp : wells[k].periods) {
                x.push_back(start);
                y.push_back(fp.rate / L.rateScale);
                start += fp.duration;
                x.push_back(start);
                y.push_back(fp.rate / L.rateScale);
            }
            x.push_back(start);
            y.push_back(0.0);
            pls.col0(colour::series(static_cast<int>(k)));
            pls.width(2.0);
            pls.line(static_cast<PLINT>(x.size()), x.data(), y.data());
            pls.width(1.0);
        }
        // Removes the callback while the labels it points to still exist; they end with this
        // function.
        pls.slabelfunc(nullptr, nullptr);
        drawLegend(pls, L.legend, L.placement.box, L.placement.columns, W, H);
    });
}

}  // namespace welltest::app
