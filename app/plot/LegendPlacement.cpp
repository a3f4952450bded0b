/*
 * Finds a place for a legend by measuring how far candidate boxes are from the drawn marks.
 * placeLegend asks legendSize for the box of a given column count, sets it at candidate positions
 * in the frame and rates them with distanceToMarks, which turns the marks from frame fractions
 * into pixels. If no candidate has enough clearance, the page is enlarged and the frame moved to
 * make room outside. Callers must then draw with the returned page, frame and column count, not
 * with those they asked for.
 */
#include "plot/LegendPlacement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace welltest::app {

namespace {

// Each axis gives 0 while the point is within the box's extent, so a point inside is at distance
// 0. A point 3 left of the box and 4 below it is at hypot(3, 4) = 5.
double pointToBox(Point p, const PixelBox& b) {
    const double dx = std::max({b.x0 - p.x, 0.0, p.x - b.x1});
    const double dy = std::max({b.y0 - p.y, 0.0, p.y - b.y1});
    return std::hypot(dx, dy);
}

double pointToSegment(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double l2 = dx * dx + dy * dy;
    // t is the foot of the perpendicular, held to the segment's ends. A segment of zero length
    // would divide by zero, so it counts as the point a.
    const double t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

}  // namespace

// Liang–Barsky clipping.
bool segmentMeetsBox(Point a, Point b, const PixelBox& box) {
    // The part of the segment from t0 to t1 is what remains inside the sides handled so far; it
    // starts as the whole segment.
    double t0 = 0.0, t1 = 1.0;
    const double dx = b.x - a.x, dy = b.y - a.y;
    // For side k the point at t is inside while p[k] * t <= q[k]; the order is left, right,
    // bottom, top.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - box.x0, box.x1 - a.x, a.y - box.y0, box.y1 - a.y};
    for (int k = 0; k < 4; ++k) {
        // Parallel to this side: the segment is wholly outside it or the side sets no limit. Lying
        // exactly on it (q = 0) counts as meeting the box.
        if (p[k] == 0.0) {
            if (q[k] < 0.0) return false;
            continue;
        }
        const double t = q[k] / p[k];
        // A negative p enters across this side and raises t0, a positive one leaves and lowers t1.
        // From (0, 5) to (10, 5) with a box from x = 2 to 4, t0 becomes 0.2 and t1 becomes 0.4, so
        // they meet.
        if (p[k] < 0.0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    return true;
}

namespace {

// Distance between a segment and a box, both convex: zero where they meet,
// otherwise the least of the end points to the box and the corners to the
// segment.
double segmentToBox(Point a, Point b, const PixelBox& box) {
    // This test must come first: a segment right through the box has its ends and the box's
    // corners at positive distances.
    if (segmentMeetsBox(a, b, box)) return 0.0;
    double d = std::min(pointToBox(a, box), pointToBox(b, box));
    for (Point c : {Point{box.x0, box.y0}, Point{box.x1, box.y0}, Point{box.x0, box.y1}, Point{box.x1, box.y1}})
        d = std::min(d, pointToSegment(c, a, b));
    return d;
}

Point toPixels(Point f, const PixelBox& frame) {
    return {frame.x0 + f.x * frame.width(), frame.y0 + f.y * frame.height()};
}

PixelBox shifted(PixelBox b, double dx, double dy) { return {b.x0 + dx, b.y0 + dy, b.x1 + dx, b.y1 + dy}; }

}  // namespace

double distanceToMarks(const PixelBox& box, const PixelBox& frame, const FrameMarks& marks) {
    double d = std::numeric_limits<double>::infinity();
    for (const std::vector<Point>& line : marks.lines) {
        // A polyline of one point has no segment, so the loop below would miss it.
        if (line.size() == 1) d = std::min(d, pointToBox(toPixels(line[0], frame), box));
        for (std::size_t k = 1; k < line.size(); ++k) {
            d = std::min(d, segmentToBox(toPixels(line[k - 1], frame), toPixels(line[k], frame), box));
            if (d == 0.0) return 0.0;
        }
    }
    // Symbols are measured from their edge, not their centre; an overlap would come out negative
    // and counts as 0.
    for (Point s : marks.symbols)
        d = std::min(d, std::max(0.0, pointToBox(toPixels(s, frame), box) - marks.symbolRadiusPx));
    return d;
}

LegendPlacement placeLegend(const LegendPlacementRequest& rq, const FrameMarks& marks, const Legend& legend) {
    LegendPlacement out;
    out.page = rq.page;
    out.frame = rq.frame;
    // Without entries the page and frame go back as they came, with an empty box and inside still
    // true.
    if (legend.empty()) return out;
    const PixelBox& f = rq.frame;
    const int n = static_cast<int>(legend.entries.size());

    // Inside: the corners first, then the middles of the edges.
    for (int pass = 0; pass < 2; ++pass) {
        bool found = false;
        // The first column count with a free place ends the search, even if more columns would lie
        // farther from the marks. The edge middles are tried only after the corners have failed
        // for all column counts.
        for (int columns = 1; columns <= std::min(rq.maxColumnsInside, n) && !found; ++columns) {
            const PixelSize s = legendSize(legend, columns);
            if (s.width > f.width() - 2 * rq.insetPx || s.height > f.height() - 2 * rq.insetPx) continue;
            const double left = f.x0 + rq.insetPx, right = f.x1 - rq.insetPx - s.width;
            const double bottom = f.y0 + rq.insetPx, top = f.y1 - rq.insetPx - s.height;
            const double midX = 0.5 * (f.x0 + f.x1 - s.width), midY = 0.5 * (f.y0 + f.y1 - s.height);
            const std::vector<Point> corners =
                pass == 0 ? std::vector<Point>{{right, top}, {left, top}, {right, bottom}, {left, bottom}}
                          : std::vector<Point>{{midX, top}, {midX, bottom}, {left, midY}, {right, midY}};
            for (Point c : corners) {
                const PixelBox box{c.x, c.y, c.x + s.width, c.y + s.height};
                const double d = distanceToMarks(box, f, marks);
                // The strict comparison keeps the earlier candidate on a tie. Without marks every
                // distance is infinite, so the upper right corner wins if the legend fits there.
                if (d >= rq.clearancePx && (!found || d > out.clearancePx)) {
                    found = true;
                    out.box = box;
                    out.columns = columns;
                    out.clearancePx = d;
                }
            }
        }
        if (found) return out;
    }

    // Outside, on a page grown to hold it.
    out.inside = false;
    out.clearancePx = std::numeric_limits<double>::infinity();
    const double gap = rq.insetPx;
    if (rq.outside == LegendSide::below) {
        // Columns are added while the next count still fits the frame's width. One column is used
        // even where it is wider than the frame.
        int columns = 1;
        while (columns < n && legendSize(legend, columns + 1).width <= f.width()) ++columns;
        const PixelSize s = legendSize(legend, columns);
        // The page gets taller and the frame moves up by the same amount, so the room above the
        // frame stays as it was.
        const double grow = s.height + gap;
        out.page = {rq.page.width, rq.page.height + grow};
        out.frame = shifted(f, 0.0, grow);
        out.columns = columns;
        const double x0 = 0.5 * (f.x0 + f.x1 - s.width);
        const double top = out.frame.y0 - rq.outsideOffsetPx;
        out.box = {x0, top - s.height, x0 + s.width, top};
        // Never below the page's own lower margin.
        if (out.box.y0 < gap) {
            // This happens when the offset is larger than the frame's original distance from the
            // page bottom: a frame at 75 with an offset of 90 needs 15 more. Page, frame and box
            // change together, so their distances hold.
            const double more = gap - out.box.y0;
            out.page.height += more;
            out.frame = shifted(out.frame, 0.0, more);
            out.box = shifted(out.box, 0.0, more);
        }
    } else {
        const PixelSize s = legendSize(legend, 1);
        const double x0 = f.x1 + rq.outsideOffsetPx;
        // The width grows only if the legend passes the old right edge; the frame stays where it
        // is in x.
        out.page = {std::max(rq.page.width, x0 + s.width + 2 * gap), rq.page.height};
        out.box = {x0, f.y1 - s.height, x0 + s.width, f.y1};
        if (out.box.y0 < gap) {  // taller than the frame: the page grows downwards
            const double more = gap - out.box.y0;
            out.page.height += more;
            out.frame = shifted(out.frame, 0.0, more);
            out.box = shifted(out.box, 0.0, more);
        }
    }
    return out;
}

}  // namespace welltest::app
