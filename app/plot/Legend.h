// A figure's legend: what its entries say and show, how large it comes out,
// and its drawing into a box of the page.
#pragma once

#include <string>
#include <vector>

class plstream;

namespace welltest::app {

struct LegendEntry {
    enum class Sample { line, symbol, lineAndSymbol, colourBox };
    std::string text;
    Sample sample = Sample::line;
    int colour = 1;            // colour-map index (see Figure.h)
    int lineStyle = 1;         // PLplot line style: 1 solid, 2 … dashed
    double lineWidth = 2.0;
    std::string symbol;        // a character, for symbol samples
};

struct Legend {
    std::vector<LegendEntry> entries;
    double textScale = 0.85;   // times the figure's character height
    bool empty() const { return entries.empty(); }
};

// A rectangle of the page in pixels from its lower left corner (y up, as
// PLplot has it).
struct PixelBox {
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
};

struct PixelSize {
    double width = 0.0, height = 0.0;
};

// The size of the legend's box with its entries in `columns` columns
// (filled top to bottom, then left to right).
PixelSize legendSize(const Legend& legend, int columns);

// Draws the legend into `box` of a page of the given size in pixels. The
// stream's viewport and window are left on the whole page.
void drawLegend(plstream& pls, const Legend& legend, const PixelBox& box, int columns, double pageWidth,
                double pageHeight);

}  // namespace welltest::app
