/*
 * Works out how large a legend comes out and paints it into a box of the page, both in pixels.
 * legendSize and drawLegend go through the same steps: they clamp the column count, take the
 * character height from the legend's text scale and estimate the column widths from the texts. The
 * box therefore fits what is drawn only when both are given the same legend and column count. The
 * proportions below are shared by the two, so a change of layout in one needs the same change in
 * the other.
 */
#include "plot/Legend.h"

#include <algorithm>
#include <cmath>

#include <plplot/plstream.h>

#include "plot/Figure.h"
#include "plot/TextMetrics.h"

namespace welltest::app {

namespace {

// Proportions of a legend, in its character heights.
constexpr double kPadding = 0.7;      // inside the frame of the box
// Distance from one row's middle to the next; the text takes 1.0 of it, which leaves 0.9 between
// rows.
constexpr double kRowHeight = 1.9;
constexpr double kSampleWidth = 3.2;
constexpr double kSampleGap = 0.8;    // sample to text
constexpr double kColumnGap = 1.6;
// Text widths are estimates: a little room so that no text reaches the frame.
constexpr double kTextAllowance = 1.04;

// Rounds up, so 5 entries in 2 columns give (5 + 2 - 1) / 2 = 3 rows. The column count must be at
// least 1; both callers outside this namespace clamp it first.
int rowsOf(const Legend& legend, int columns) {
    const int n = static_cast<int>(legend.entries.size());
    return (n + columns - 1) / columns;
}

// Entries run down a column before the next one starts, so entry i is in column i / rows. With 5
// entries in 2 columns, entries 0 to 2 set the first width and 3 and 4 the second. The index stays
// below columns because rows * columns is at least the number of entries.
std::vector<double> columnTextWidths(const Legend& legend, int columns, double charPx) {
    const int rows = rowsOf(legend, columns);
    std::vector<double> widths(columns, 0.0);
    for (std::size_t i = 0; i < legend.entries.size(); ++i)
        widths[i / rows] = std::max(widths[i / rows], kTextAllowance * textWidthPixels(legend.entries[i].text, charPx));
    return widths;
}

// PLplot reads '#' as the start of an escape sequence.
std::string plainText(const std::string& s) {
    std::string out;
    for (char c : s) {
        out += c;
        // A doubled '#' comes out as one printed '#', so a label with that character keeps its
        // text.
        if (c == '#') out += '#';
    }
    return out;
}

}  // namespace

PixelSize legendSize(const Legend& legend, int columns) {
    if (legend.empty()) return {};
    // No more columns than entries and at least one, which also keeps the division in rowsOf
    // valid.
    columns = std::max(1, std::min(columns, static_cast<int>(legend.entries.size())));
    const double ch = charHeightPixels(legend.textScale);
    double width = 2.0 * kPadding * ch + (columns - 1) * kColumnGap * ch;
    for (double w : columnTextWidths(legend, columns, ch)) width += (kSampleWidth + kSampleGap) * ch + w;
    // The last row needs no space under it, so one row gap is taken off. Three rows come to 1.4 +
    // 5.7 - 0.9 = 6.2 character heights.
    const double height = 2.0 * kPadding * ch + rowsOf(legend, columns) * kRowHeight * ch - (kRowHeight - 1.0) * ch;
    return {width, height};
}

void drawLegend(plstream& pls, const Legend& legend, const PixelBox& box, int columns, double pageWidth,
                double pageHeight) {
    if (legend.empty()) return;
    columns = std::max(1, std::min(columns, static_cast<int>(legend.entries.size())));
    pls.vpor(0.0, 1.0, 0.0, 1.0);
    // World coordinates now equal page pixels, so the box and all positions below are used without
    // conversion.
    pls.wind(0.0, pageWidth, 0.0, pageHeight);
    PLFLT bx[5] = {box.x0, box.x1, box.x1, box.x0, box.x0}, by[5] = {box.y0, box.y0, box.y1, box.y1, box.y0};
    // The filled background hides whatever was drawn under the box, so it has to come before the
    // outline and the entries.
    pls.col0(colour::background);
    pls.fill(4, bx, by);
    pls.col0(colour::black);
    pls.width(1.0);
    pls.lsty(1);
    pls.line(5, bx, by);

    const double ch = charHeightPixels(legend.textScale);
    const int rows = rowsOf(legend, columns);
    const std::vector<double> textWidths = columnTextWidths(legend, columns, ch);
    double columnX = box.x0 + kPadding * ch;
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r < rows; ++r) {
            const std::size_t i = static_cast<std::size_t>(c * rows + r);
            // The last column can be short: with 5 entries in 3 rows, c = 1 and r = 2 give i = 5,
            // which ends it.
            if (i >= legend.entries.size()) break;
            const LegendEntry& e = legend.entries[i];
            // Row r's middle: the first row's text fills one character height under the padding.
            const double y = box.y1 - kPadding * ch - 0.5 * ch - r * kRowHeight * ch;
            const double s0 = columnX, s1 = columnX + kSampleWidth * ch;
            pls.col0(e.colour);
            if (e.sample == LegendEntry::Sample::colourBox) {
                PLFLT x[4] = {s0, s1, s1, s0}, yy[4] = {y - 0.5 * ch, y - 0.5 * ch, y + 0.5 * ch, y + 0.5 * ch};
                pls.fill(4, x, yy);
            }
            if (e.sample == LegendEntry::Sample::line || e.sample == LegendEntry::Sample::lineAndSymbol) {
                pls.width(e.lineWidth);
                pls.lsty(e.lineStyle);
                pls.join(s0, y, s1, y);
                // Back to solid and thin, so that a dashed entry does not pass its style on to
                // what is drawn next.
                pls.lsty(1);
                pls.width(1.0);
            }
            if (e.sample == LegendEntry::Sample::symbol || e.sample == LegendEntry::Sample::lineAndSymbol) {
                pls.schr(kFigureCharHeightMm, legend.textScale);
                PLFLT x = 0.5 * (s0 + s1), yy = y;
                pls.string(1, &x, &yy, e.symbol.c_str());
            }
            pls.col0(colour::black);
            pls.schr(kFigureCharHeightMm, legend.textScale);
            pls.ptex(s1 + kSampleGap * ch, y, 1.0, 0.0, 0.0, plainText(e.text).c_str());
        }
        columnX += (kSampleWidth + kSampleGap) * ch + textWidths[c] + kColumnGap * ch;
    }
    // The caller's later text gets the plain figure size again, not the legend's scale.
    pls.schr(kFigureCharHeightMm, 1.0);
}

}  // namespace welltest::app
