// Where a legend hides the least: the corner of the plot whose box (a
// share of the plot's width and height) holds the fewest of the drawn
// points. Ties go to the bottom right, then the top left, the top right and
// the bottom left. A corner already `taken` (by a legend) is passed over.
#pragma once

#include <array>
#include <vector>

#include <plplot/plplot.h>

namespace welltest::app {

struct PlotPoint {
    double x, y;  // in the plot's window coordinates
};

inline PLINT quietCorner(const std::vector<PlotPoint>& points, double xLow, double xHigh, double yLow, double yHigh,
                         double width = 0.4, double height = 0.35, PLINT taken = 0) {
    struct Corner {
        PLINT position;
        bool right, top;
    };
    const std::array<Corner, 4> corners = {{{PL_POSITION_BOTTOM | PL_POSITION_RIGHT, true, false},
                                            {PL_POSITION_TOP | PL_POSITION_LEFT, false, true},
                                            {PL_POSITION_TOP | PL_POSITION_RIGHT, true, true},
                                            {PL_POSITION_BOTTOM | PL_POSITION_LEFT, false, false}}};
    PLINT best = corners[taken == corners[0].position ? 1 : 0].position;
    std::size_t fewest = points.size() + 1;
    for (const Corner& c : corners) {
        if (c.position == taken) continue;
        std::size_t inside = 0;
        for (const PlotPoint& p : points) {
            const double fx = (p.x - xLow) / (xHigh - xLow), fy = (p.y - yLow) / (yHigh - yLow);
            const bool inX = c.right ? fx >= 1.0 - width : fx <= width;
            const bool inY = c.top ? fy >= 1.0 - height : fy <= height;
            inside += inX && inY && fx >= 0 && fx <= 1 && fy >= 0 && fy <= 1;
        }
        if (inside < fewest) {
            fewest = inside;
            best = c.position;
        }
    }
    return best;
}

}  // namespace welltest::app
