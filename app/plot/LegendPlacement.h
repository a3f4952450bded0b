// Where a figure's legend goes so that it covers no data: in the corner of
// the frame farthest from every drawn mark, or, where no corner is free,
// outside the frame on a page grown to hold it. Every plot computes its
// placement with these functions before it draws, so the placement can be
// checked without drawing.
#pragma once

#include <vector>

#include "model/Model.h"
#include "plot/Legend.h"

namespace welltest::app {

// What a frame shows, in fractions of the frame: (0, 0) its lower left
// corner, (1, 1) its upper right. Marks outside [0, 1] are clipped when
// drawn and cover nothing.
struct FrameMarks {
    std::vector<std::vector<Point>> lines;  // polylines as drawn
    std::vector<Point> symbols;             // centres of drawn symbols
    double symbolRadiusPx = 0.0;            // half a symbol's size, pixels

    void addLine(std::vector<Point> line) {
        if (!line.empty()) lines.push_back(std::move(line));
    }
};

enum class LegendSide { below, right };

struct LegendPlacementRequest {
    PixelSize page;          // before the legend
    PixelBox frame;          // the data frame on that page
    LegendSide outside = LegendSide::below;
    // Room between the frame and a legend outside it: the tick numbers and
    // axis label on that side, pixels.
    double outsideOffsetPx = 0.0;
    double insetPx = 8.0;    // between the frame and a legend inside it
    double clearancePx = 4.0;  // least distance from the box to any mark
    int maxColumnsInside = 2;
};

struct LegendPlacement {
    PixelSize page;          // grown when the legend is outside
    PixelBox frame;          // moved with the page's growth
    PixelBox box;            // the legend's box; empty without a legend
    int columns = 1;
    bool inside = true;
    double clearancePx = 0.0;  // inside: distance from the box to the nearest mark
};

// Whether the segment ab meets the box (of any plane: pixels, or the model's).
bool segmentMeetsBox(Point a, Point b, const PixelBox& box);

// Distance in pixels from a box to the nearest mark of a frame (0 where a
// line crosses the box or a symbol touches it); +∞ without marks.
double distanceToMarks(const PixelBox& box, const PixelBox& frame, const FrameMarks& marks);

// The placement of a legend: the four corners of the frame are tried first,
// then the middles of its edges, with one column and then more; the free
// place with the largest distance to the marks wins. With no free place the
// legend goes outside on the requested side, in as many columns as fit the
// frame's width (below) or one (right).
LegendPlacement placeLegend(const LegendPlacementRequest& request, const FrameMarks& marks, const Legend& legend);

}  // namespace welltest::app
