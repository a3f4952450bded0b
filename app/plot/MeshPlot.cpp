/*
 * Draws a square window of a triangle mesh with the model's features over it, either with filled
 * sub-domains and mesh lines or with the triangles coloured by a field. meshLayout first computes
 * ticks, frame, joined mesh lines, fills and legend, collecting what the legend must not cover as
 * marks. plotMesh then paints from that layout, back to front. Both go through the same
 * classification, visibility tests and well marks, so a change to one of these selections has to
 * hold in both or the legend stops matching the picture.
 */
#include "plot/MeshPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include <plplot/plstream.h>

#include "geometry/Plane.h"
#include "plot/TextMetrics.h"

namespace welltest::app {

namespace {

constexpr double kFrameSide = 700.0;           // pixels, square: equal scales
constexpr double kBottom = 75.0, kTop = 70.0;  // margins for numbers, labels and the title
constexpr double kRight = 40.0;
constexpr double kTickGap = 0.9, kLabelGap = 0.7;  // character heights
// Mesh lines are drawn to half a pixel: nodes closer than that are one.
constexpr double kPixelQuantum = 0.5;

bool hasOwner(const GeometryCurve& c, FeatureKind kind) {
    for (const FeatureId& o : c.owners)
        if (o.kind == kind) return true;
    return false;
}

// How a feature curve is drawn, and the legend entry it belongs to.
enum class Item {
    // `none` has to stay last: meshLayout sizes its table of drawn items by it and indexes the
    // table by enumerator.
    noFlow, constantPressure, wellbore, fracture, wellMarker, segment, path, zone, ring, barrier, zoneEdge,
    barrierEdge, faultLine, ringEdge, none
};

struct Style {
    int colour = colour::black;
    double width = 1.5;
    int lineStyle = 1;
};

// A curve can have several owners, and the order of the tests decides what it is drawn as: one
// owned by both a zone and the boundary comes out as boundary. A refinement owner hides the curve
// whatever else owns it.
Item itemOf(const GeometryCurve& c, const Model& model) {
    if (hasOwner(c, FeatureKind::refinement)) return Item::none;  // only there for the mesh
    if (hasOwner(c, FeatureKind::wing) || hasOwner(c, FeatureKind::pathFracture)) return Item::fracture;
    if (hasOwner(c, FeatureKind::conductive)) return Item::segment;
    if (hasOwner(c, FeatureKind::wellbore)) return Item::wellbore;
    for (const FeatureId& o : c.owners)
        if (o.kind == FeatureKind::boundary) {
            // A negative index falls back to the first condition; any other must lie within the
            // model's list, as it is not checked here.
            const BoundaryCondition bc = model.boundary.conditions[o.index < 0 ? 0 : o.index];
            return bc == BoundaryCondition::constantPressure ? Item::constantPressure : Item::noFlow;
        }
    if (hasOwner(c, FeatureKind::faultLine)) return Item::faultLine;  // a barrier of zero width: a line of its own
    if (hasOwner(c, FeatureKind::skinRing)) return Item::ringEdge;
    if (hasOwner(c, FeatureKind::zone)) return Item::zoneEdge;
    if (hasOwner(c, FeatureKind::barrier)) return Item::barrierEdge;
    return Item::noFlow;
}

Style styleOf(Item item) {
    switch (item) {
        case Item::constantPressure: return {colour::blue, 3.0};
        case Item::noFlow: return {colour::black, 3.0};
        case Item::fracture: return {colour::red, 2.5};
        case Item::segment: return {colour::green, 2.5};
        case Item::wellbore: return {colour::red, 2.0};
        case Item::ringEdge: return {colour::orange, 1.5};
        case Item::zoneEdge: return {colour::cyan, 1.5};
        case Item::barrierEdge: return {colour::barrierFill, 1.5};
        case Item::faultLine: return {colour::barrierFill, 3.0};
        case Item::path: return {colour::brown, 2.0, 2};
        // Items that are not drawn as lines get the default style, solid black.
        default: return {};
    }
}

Item fillItem(Subdomain::Kind kind) {
    switch (kind) {
        case Subdomain::Kind::zone: return Item::zone;
        case Subdomain::Kind::skinRing: return Item::ring;
        default: return Item::barrier;
    }
}

int fillColour(Item item) {
    return item == Item::zone ? colour::zoneFill : item == Item::ring ? colour::ringFill : colour::barrierFill;
}

// Maps model coordinates to the page with one scale for both axes, which relies on box and window
// being square. With a 100 m window on 700 pixels the scale is 7, so a point 10 m right of the
// window's lower corner lands 70 pixels right of box.x0.
struct Frame {
    PixelBox box;
    Window window;
    Point toPixels(Point p) const {
        const double s = box.width() / window.side();
        return {box.x0 + (p.x - window.lower.x) * s, box.y0 + (p.y - window.lower.y) * s};
    }
    Point toFraction(Point p) const {
        return {(p.x - window.lower.x) / window.side(), (p.y - window.lower.y) / window.side()};
    }
};

PixelBox asBox(const Window& w) { return {w.lower.x, w.lower.y, w.upper.x, w.upper.y}; }

// Features smaller than this on the page cannot be seen, and are neither
// drawn nor named in the legend.
constexpr double kVisiblePixels = 2.0;

// Measures the larger side of the bounding box before any clipping. In a 1000 m window a metre is
// 0.7 pixels, so a feature needs about 2.9 m to count.
bool visibleOnPage(const std::vector<Point>& points, const Window& w) {
    Range x, y;
    for (Point p : points) x.add(p.x), y.add(p.y);
    const double pixelsPerMetre = kFrameSide / w.side();
    return std::max(x.high - x.low, y.high - y.low) * pixelsPerMetre >= kVisiblePixels;
}

// Tests segments rather than points, so that a line crossing the window with both ends outside
// still counts. A single point has no segment and needs its own test; an empty list gives false.
bool meetsWindow(const std::vector<Point>& points, const Window& w) {
    if (points.size() == 1) return w.contains(points[0]);
    for (std::size_t k = 1; k < points.size(); ++k)
        if (segmentMeetsBox(points[k - 1], points[k], asBox(w))) return true;
    return false;
}

// The mesh edges that meet the window, nodes closer than the quantum on
// the page taken as one, every edge once, joined end to end into as few
// polylines as a walk along them gives.
std::vector<std::vector<Point>> meshLinesIn(const MeshData& mesh, const Frame& frame) {
    // Merging works by rounding to a grid: positions 100.1 and 100.2 pixels both give 200 and
    // share a node, while 100.3 gives 201 and stays separate. The first mesh node met in a cell
    // lends its exact position to the others.
    std::unordered_map<long long, int> pixelNode;  // quantised page position → index
    std::vector<Point> representative;
    // Mesh node numbers start at 1, hence the extra element; -1 means not looked up yet.
    std::vector<int> nodeOf(mesh.nodes.size() + 1, -1);
    auto pixelIndex = [&](int n) {
        if (nodeOf[n] >= 0) return nodeOf[n];
        const Point px = frame.toPixels(mesh.nodes[n - 1]);
        const long long qx = std::llround(px.x / kPixelQuantum), qy = std::llround(px.y / kPixelQuantum);
        // The key holds x in the upper 32 bits and y in the lower ones. The mask matters for nodes
        // below the page, where the sign bits of a negative y would otherwise run into x.
        const auto [it, added] = pixelNode.try_emplace((qx << 32) ^ (qy & 0xffffffffLL), static_cast<int>(representative.size()));
        if (added) representative.push_back(mesh.nodes[n - 1]);
        return nodeOf[n] = it->second;
    };
    const PixelBox window = asBox(frame.window);
    std::unordered_map<long long, int> seen;
    std::vector<std::pair<int, int>> edges;
    for (const auto& t : mesh.triangles) {
        for (int k = 0; k < 3; ++k) {
            const int a = t[k], b = t[(k + 1) % 3];
            if (!segmentMeetsBox(mesh.nodes[a - 1], mesh.nodes[b - 1], window)) continue;
            int pa = pixelIndex(a), pb = pixelIndex(b);
            // Both ends fell into one cell, so the edge has no length on the page.
            if (pa == pb) continue;
            // Neighbouring triangles run through their shared edge in opposite directions; putting
            // the smaller index first gives both the same key, so the edge is kept once.
            if (pa > pb) std::swap(pa, pb);
            if (seen.try_emplace((static_cast<long long>(pa) << 32) | pb, 0).second) edges.push_back({pa, pb});
        }
    }
    std::vector<std::vector<int>> touching(representative.size());
    for (std::size_t e = 0; e < edges.size(); ++e) {
        touching[edges[e].first].push_back(static_cast<int>(e));
        touching[edges[e].second].push_back(static_cast<int>(e));
    }
    std::vector<char> used(edges.size(), 0);
    // One cursor per node into its list of edges. Used edges never become free again, so a cursor
    // only moves forward and the whole search stays linear in the number of edges.
    std::vector<std::size_t> next(representative.size(), 0);
    auto unusedEdgeAt = [&](int node) {
        for (std::size_t& k = next[node]; k < touching[node].size(); ++k)
            if (!used[touching[node][k]]) return touching[node][k];
        return -1;
    };
    std::vector<std::vector<Point>> lines;
    // Walks start at nodes of odd degree first, so that fewer walks cover everything.
    std::vector<int> starts;
    for (std::size_t n = 0; n < touching.size(); ++n)
        if (touching[n].size() % 2 == 1) starts.push_back(static_cast<int>(n));
    for (std::size_t n = 0; n < touching.size(); ++n)
        if (touching[n].size() % 2 == 0) starts.push_back(static_cast<int>(n));
    // Take two edges A-B-C: starting at B would give two lines, B-A and B-C, while starting at A,
    // which has odd degree, gives one. The even nodes follow to pick up closed loops that no
    // earlier walk reached.
    for (int start : starts) {
        // One node can start several walks; it is left when none of its edges is unused.
        for (int e = unusedEdgeAt(start); e >= 0; e = unusedEdgeAt(start)) {
            std::vector<Point> line{representative[start]};
            int at = start;
            // The walk goes on until it reaches a node without unused edges. Marking the edge
            // before stepping keeps it from being walked back.
            for (; e >= 0; e = unusedEdgeAt(at)) {
                used[e] = 1;
                at = edges[e].first == at ? edges[e].second : edges[e].first;
                line.push_back(representative[at]);
            }
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

struct WellMark {
    Point at;
    bool marker = false;  // the wellbore is too small to see
    std::string name;
    Point nameAt;         // lower left corner of the name, clear of the wellbore and its ring
};

// Relies on g.wells running parallel to model.wells. meshLayout and plotMesh both call this with
// the same window, so the names kept clear of the legend are the names drawn.
std::vector<WellMark> wellMarks(const Model& model, const Geometry& g, const Window& win) {
    std::vector<WellMark> marks;
    for (std::size_t i = 0; i < model.wells.size(); ++i) {
        const Well& w = model.wells[i];
        // A multi-fractured well is marked where its path starts.
        const Point at = w.kind == WellKind::multiFractured ? w.path.front() : w.location;
        if (!win.contains(at)) continue;
        const WellGeometry& wg = g.wells[i];
        const double radius = std::max(wg.holeRadius, wg.ringRadius);
        // The offset applies in x and in y, so 0.75 of the radius puts the name's corner about
        // 1.06 radii from the centre, just outside the circle. The 1.5 % of the window side takes
        // over for small wells.
        const double offset = std::max(0.015 * win.side(), 0.75 * radius);
        marks.push_back({at, radius <= 0.01 * win.side(), w.name, {at.x + offset, at.y + offset}});
    }
    return marks;
}

// Items not flagged in `drawn` get no entry. Line samples take their look from styleOf and boxes
// from fillColour, as the drawing does, so a changed style carries over to the legend.
Legend legendOf(const std::vector<bool>& drawn) {
    using Sample = LegendEntry::Sample;
    Legend legend;
    legend.textScale = 0.8;
    auto line = [&](Item item, const char* text) {
        if (!drawn[static_cast<int>(item)]) return;
        const Style s = styleOf(item);
        legend.entries.push_back({text, Sample::line, s.colour, s.lineStyle, s.width, ""});
    };
    auto box = [&](Item item, const char* text) {
        if (drawn[static_cast<int>(item)]) legend.entries.push_back({text, Sample::colourBox, fillColour(item), 1, 1.0, ""});
    };
    line(Item::noFlow, "no-flow boundary");
    line(Item::constantPressure, "constant-pressure boundary");
    line(Item::wellbore, "wellbore");
    if (drawn[static_cast<int>(Item::wellMarker)]) legend.entries.push_back({"well", Sample::symbol, colour::red, 1, 1.0, "●"});
    line(Item::fracture, "fracture");
    line(Item::path, "wellbore path");
    line(Item::segment, "conductive segment");
    box(Item::zone, "zone");
    box(Item::ring, "damaged ring (skin)");
    // Edges without their fill (a field picture colours the triangles).
    if (!drawn[static_cast<int>(Item::zone)]) line(Item::zoneEdge, "zone edge");
    if (!drawn[static_cast<int>(Item::ring)]) line(Item::ringEdge, "damaged ring (skin)");
    // Barriers as lines and as strips: one entry each, the strip's named
    // so only when both are drawn.
    line(Item::faultLine, "barrier");
    box(Item::barrier, drawn[static_cast<int>(Item::faultLine)] ? "barrier (strip)" : "barrier");
    return legend;
}

// The part of a convex polygon inside the window (Sutherland–Hodgman):
// PLplot's own clipping of a filled polygon leaves out corners of the
// window that a triangle reaching past two sides of it covers.
std::vector<Point> clippedToWindow(std::vector<Point> poly, const Window& w) {
    // One pass against one side of the window: corners inside are kept, and an edge that changes
    // sides adds its crossing point. `cross` runs just for such edges, so its divisor cannot be
    // zero. For the side x = 0, the edge from (-2, 0) to (2, 4) adds (0, 2).
    const auto clip = [&poly](auto inside, auto cross) {
        std::vector<Point> out;
        for (std::size_t k = 0; k < poly.size(); ++k) {
            const Point a = poly[k], b = poly[(k + 1) % poly.size()];
            if (inside(a)) out.push_back(a);
            if (inside(a) != inside(b)) out.push_back(cross(a, b));
        }
        poly = std::move(out);
    };
    const auto atX = [](double x) {
        return [x](Point a, Point b) { return Point{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)}; };
    };
    const auto atY = [](double y) {
        return [y](Point a, Point b) { return Point{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y}; };
    };
    // Each pass works on what the previous one left in `poly`; a polygon entirely beyond one side
    // ends up empty.
    clip([&](Point p) { return p.x >= w.lower.x; }, atX(w.lower.x));
    clip([&](Point p) { return p.x <= w.upper.x; }, atX(w.upper.x));
    clip([&](Point p) { return p.y >= w.lower.y; }, atY(w.lower.y));
    clip([&](Point p) { return p.y <= w.upper.y; }, atY(w.upper.y));
    return poly;
}

// Called back by PLplot for each tick number. `data` must point to a LinearTicks that is still
// alive during the box call; text longer than PLplot's buffer is cut off.
void writeTick(PLINT, PLFLT value, char* text, PLINT length, PLPointer data) {
    std::snprintf(text, static_cast<std::size_t>(length), "%s", static_cast<const LinearTicks*>(data)->label(value).c_str());
}

}  // namespace

// Computes the picture without drawing it. Lines and fills stay in model coordinates and the marks
// in fractions of the frame, so none of them needs recomputing when the legend's placement moves
// the frame at the end.
MeshLayout meshLayout(const Model& model, const Geometry& g, const MeshData& mesh, const Window& win, bool fills) {
    MeshLayout L;
    L.window = win;
    const Range xr{win.lower.x, win.upper.x}, yr{win.lower.y, win.upper.y};
    L.xTicks = linearTicks(xr, 6);
    L.yTicks = linearTicks(yr, 6);
    const double ch = charHeightPixels(1.0);
    // Everything is in character heights: the gap to the numbers, the widest number converted from
    // ems through pixels, the gap to the label and half a character for the label itself.
    L.yLabelOffsetChars = kTickGap + L.yTicks.widestLabelEms() * emPixels(ch) / ch + kLabelGap + 0.5;
    // Long coordinates widen the left margin, so that the label is not pushed off the page; short
    // ones leave it at 90 pixels.
    const double left = std::max(90.0, (L.yLabelOffsetChars + 0.5) * ch + 12.0);
    L.frame = {left, kBottom, left + kFrameSide, kBottom + kFrameSide};
    const Frame frame{L.frame, win};

    for (const Point& p : mesh.nodes) L.nodesInWindow += win.contains(p);
    // An SVG stores each line and grows with the mesh, so above the limit it goes without them;
    // the PNG keeps them.
    L.svgMeshLines = L.nodesInWindow <= kSvgMeshLineNodeLimit;
    L.meshLines = meshLinesIn(mesh, frame);

    std::vector<bool> drawn(static_cast<int>(Item::none) + 1, false);
    FrameMarks marks;
    // The mesh lines count as marks in a field picture too, although they are not drawn there.
    for (const auto& line : L.meshLines) {
        std::vector<Point> f;
        for (Point p : line) f.push_back(frame.toFraction(p));
        marks.addLine(std::move(f));
    }
    for (const GeometryCurve& c : g.curves) {
        const Item item = itemOf(c, model);
        const std::vector<Point> pts = curvePoints(c);
        if (item == Item::none || !meetsWindow(pts, win) || !visibleOnPage(pts, win)) continue;
        drawn[static_cast<int>(item)] = true;
        std::vector<Point> f;
        for (Point p : pts) f.push_back(frame.toFraction(p));
        marks.addLine(std::move(f));
    }
    // Sub-domains are numbered from 1, the reservoir being 1, which is why the flags have one
    // element more and are set from 2.
    std::vector<bool> filled(g.subdomains.size() + 1, false);
    for (std::size_t d = 2; d <= g.subdomains.size(); ++d) filled[d] = true;  // all but the reservoir
    // Without fills the loop runs over an empty vector. The temporary lives as long as the loop,
    // so the outlines can be moved out of it.
    for (OutlineLoop& loop : fills ? subdomainOutlines(mesh, filled) : std::vector<OutlineLoop>{}) {
        if (!meetsWindow(loop.points, win) || !visibleOnPage(loop.points, win)) continue;
        // A hole is only painted over in the background colour, so it brings no legend entry.
        if (!loop.hole) drawn[static_cast<int>(fillItem(g.subdomains[loop.subdomain - 1].kind))] = true;
        L.fills.push_back(std::move(loop));
    }
    for (const Well& w : model.wells)
        if (w.kind == WellKind::multiFractured && meetsWindow(w.path, win)) {
            drawn[static_cast<int>(Item::path)] = true;
            std::vector<Point> f;
            for (Point p : w.path) f.push_back(frame.toFraction(p));
            marks.addLine(std::move(f));
        }
    for (const WellMark& m : wellMarks(model, g, win)) {
        // One well too small to see is enough for the "well" entry.
        drawn[static_cast<int>(Item::wellMarker)] = drawn[static_cast<int>(Item::wellMarker)] || m.marker;
        marks.symbols.push_back(frame.toFraction(m.at));
        // The name, to the upper right of the well.
        const Point f = frame.toFraction(m.nameAt);
        const double w = textWidthPixels(m.name, ch) / kFrameSide, h = 0.5 * ch / kFrameSide;
        // The name is represented by the diagonal of its text box: one 70 pixels wide spans 0.1 of
        // the 700-pixel frame. That keeps the legend away from it without a mark type for text.
        marks.addLine({{f.x, f.y - h}, {f.x + w, f.y + h}});
    }
    marks.symbolRadiusPx = 0.6 * ch;

    L.legend = legendOf(drawn);
    LegendPlacementRequest rq;
    rq.page = {L.frame.x1 + kRight, kBottom + kFrameSide + kTop};
    rq.frame = L.frame;
    rq.outside = LegendSide::right;
    rq.outsideOffsetPx = 20.0;
    rq.maxColumnsInside = 1;
    L.placement = placeLegend(rq, marks, L.legend);
    // A legend outside the frame grows the page and can shift the frame, so both are taken over
    // from the placement. The local `frame` keeps the old box, and its toPixels no longer fits the
    // page from here on.
    L.frame = L.placement.frame;
    L.page = {static_cast<int>(std::ceil(L.placement.page.width)), static_cast<int>(std::ceil(L.placement.page.height))};
    return L;
}

MeshPicture plotMesh(const std::filesystem::path& stem, const std::string& title, const Model& model,
                     const Geometry& g, const MeshData& mesh, const Window& win, const MeshField* field,
                     FigureFormats formats) {
    // A field colours the triangles themselves, so sub-domain fills are requested only without
    // one.
    MeshLayout L = meshLayout(model, g, mesh, win, !field);
    // The colour bar and its numbers and label to the right of everything else.
    const double barLeft = L.page.width + 10.0;
    // barLeft is taken before the page widens. On a page 830 pixels wide it is 840, the bar runs
    // from 850 to 875, and the rest up to 980 is left for its numbers and label.
    if (field) L.page.width += 150;
    writeFigure(stem, L.page, [&](plstream& pls, FigureDevice device) {
        const double W = L.page.width, H = L.page.height;
        // Decided per device, since the drawing runs for each format: the same mesh can have its
        // lines in the PNG and not in the SVG.
        const bool meshLines = !field && (device == FigureDevice::png || L.svgMeshLines);
        pls.adv(0);
        pls.vpor(L.frame.x0 / W, L.frame.x1 / W, L.frame.y0 / H, L.frame.y1 / H);
        pls.wind(win.lower.x, win.upper.x, win.lower.y, win.upper.y);
        // The option "o" makes PLplot ask writeTick for the numbers. It holds one callback and
        // data pointer at a time, so each axis gets a box call of its own.
        pls.slabelfunc(writeTick, const_cast<LinearTicks*>(&L.xTicks));
        pls.box("bcnsto", L.xTicks.step, 0, "", 0, 0);
        pls.slabelfunc(writeTick, const_cast<LinearTicks*>(&L.yTicks));
        pls.box("", 0, 0, "bcnstvo", L.yTicks.step, 0);
        // Cleared so that axes drawn later, such as those of the colour bar, are not labelled from
        // these ticks.
        pls.slabelfunc(nullptr, nullptr);
        pls.mtex("b", 3.0, 0.5, 0.5, "x (m)");
        pls.mtex("l", L.yLabelOffsetChars, 0.5, 0.5, "y (m)");
        std::string heading = title;
        if (!field && !meshLines) heading += " (mesh lines in the PNG)";
        pls.mtex("t", 1.5, 0.5, 0.5, heading.c_str());

        if (field) {
            useSequentialColours(pls);
            const PixelBox box = asBox(win);
            for (const auto& t : mesh.triangles) {
                const Point a = mesh.nodes[t[0] - 1], b = mesh.nodes[t[1] - 1], c = mesh.nodes[t[2] - 1];
                if (!segmentMeetsBox(a, b, box) && !segmentMeetsBox(b, c, box) && !segmentMeetsBox(c, a, box)) continue;
                // Each triangle gets one flat colour, from the mean of its three nodes; `values`
                // is indexed like the nodes, number minus one.
                const double mean = (field->values[t[0] - 1] + field->values[t[1] - 1] + field->values[t[2] - 1]) / 3.0;
                const std::vector<Point> part = clippedToWindow({a, b, c}, win);
                // Fewer than three corners enclose no area to fill.
                if (part.size() < 3) continue;
                std::vector<PLFLT> x, y;
                for (Point p : part) x.push_back(p.x), y.push_back(p.y);
                // Means beyond the ends of the scale take the end colours.
                pls.col1(std::clamp(field->scale.position(mean), 0.0, 1.0));
                pls.fill(static_cast<PLINT>(x.size()), x.data(), y.data());
            }
        }
        // Sub-domains other than the reservoir, filled by their outlines.
        for (const OutlineLoop& loop : L.fills) {
            std::vector<PLFLT> x, y;
            for (Point p : loop.points) x.push_back(p.x), y.push_back(p.y);
            // A hole covers whatever was painted before it, so the loops must be drawn in the
            // order in which the layout stored them.
            pls.col0(loop.hole ? colour::background : fillColour(fillItem(g.subdomains[loop.subdomain - 1].kind)));
            pls.fill(static_cast<PLINT>(x.size()), x.data(), y.data());
        }
        // Drawn after the fills, which would hide the lines, and before the feature curves, which
        // should lie on top.
        if (meshLines) {
            pls.col0(colour::grey);
            pls.width(0.3);
            for (const auto& line : L.meshLines) {
                std::vector<PLFLT> x, y;
                for (Point p : line) x.push_back(p.x), y.push_back(p.y);
                pls.line(static_cast<PLINT>(x.size()), x.data(), y.data());
            }
        }
        for (const GeometryCurve& c : g.curves) {
            const Item item = itemOf(c, model);
            const std::vector<Point> pts = curvePoints(c);
            // The same test as in meshLayout: loosening it here alone would draw curves that the
            // legend does not name.
            if (item == Item::none || !meetsWindow(pts, win) || !visibleOnPage(pts, win)) continue;
            const Style s = styleOf(item);
            pls.col0(s.colour);
            pls.width(s.width);
            std::vector<PLFLT> x, y;
            for (Point p : pts) x.push_back(p.x), y.push_back(p.y);
            pls.line(static_cast<PLINT>(x.size()), x.data(), y.data());
        }
        // Wellbore paths of multi-fractured wells, and every well marked and named.
        const Style path = styleOf(Item::path);
        for (const Well& w : model.wells) {
            if (w.kind != WellKind::multiFractured) continue;
            pls.col0(path.colour);
            pls.width(path.width);
            pls.lsty(path.lineStyle);
            for (std::size_t k = 1; k < w.path.size(); ++k)
                pls.join(w.path[k - 1].x, w.path[k - 1].y, w.path[k].x, w.path[k].y);
            // The line style stays set in the stream, so it goes back to solid before anything
            // else is drawn.
            pls.lsty(1);
        }
        pls.width(1.0);
        for (const WellMark& m : wellMarks(model, g, win)) {
            PLFLT x = m.at.x, y = m.at.y;
            // A wellbore or ring large enough to see is drawn to scale among the curves and needs
            // no symbol.
            if (m.marker) {
                pls.col0(colour::red);
                pls.string(1, &x, &y, "●");
            }
            pls.col0(colour::black);
            pls.ptex(m.nameAt.x, m.nameAt.y, 1.0, 0.0, 0.0, m.name.c_str());
        }
        // Has to follow everything drawn in model coordinates, because it leaves the viewport and
        // window on the whole page.
        drawLegend(pls, L.legend, L.placement.box, L.placement.columns, W, H);
        if (field)
            drawColourBar(pls, field->scale, field->label, (barLeft + 10.0) / W, (barLeft + 35.0) / W, L.frame.y0 / H,
                          L.frame.y1 / H);
    }, formats);
    return {L.nodesInWindow, L.svgMeshLines};
}

}  // namespace welltest::app
