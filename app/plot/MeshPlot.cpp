#include "plot/MeshPlot.h"

#include <cmath>
#include <set>

#include <plplot/plstream.h>

#include "geometry/Plane.h"
#include "plot/Figure.h"

namespace welltest::app {

namespace {

// Square, so that the picture fills its frame at equal scales.
Window padded(Point lower, Point upper, double fraction) {
    const double side = (1.0 + 2.0 * fraction) * std::max(upper.x - lower.x, upper.y - lower.y);
    const Point mid = 0.5 * (lower + upper);
    return {{mid.x - 0.5 * side, mid.y - 0.5 * side}, {mid.x + 0.5 * side, mid.y + 0.5 * side}};
}

bool inWindow(Point p, const Window& w, double margin) {
    return p.x >= w.lower.x - margin && p.x <= w.upper.x + margin && p.y >= w.lower.y - margin &&
           p.y <= w.upper.y + margin;
}

bool hasOwner(const GeometryCurve& c, FeatureKind kind) {
    for (const FeatureId& o : c.owners)
        if (o.kind == kind) return true;
    return false;
}

void curveLine(plstream& pls, const GeometryCurve& c) {
    if (!c.arc) {
        pls.join(c.a.x, c.a.y, c.b.x, c.b.y);
        return;
    }
    double a0 = std::atan2(c.a.y - c.centre.y, c.a.x - c.centre.x);
    double a1 = std::atan2(c.b.y - c.centre.y, c.b.x - c.centre.x);
    if (a1 <= a0) a1 += 2.0 * M_PI;
    std::vector<PLFLT> x, y;
    for (int k = 0; k <= 24; ++k) {
        const double a = a0 + (a1 - a0) * k / 24.0;
        x.push_back(c.centre.x + c.radius * std::cos(a));
        y.push_back(c.centre.y + c.radius * std::sin(a));
    }
    pls.line(static_cast<PLINT>(x.size()), x.data(), y.data());
}

}  // namespace

Window modelWindow(const Geometry& g) { return padded(g.lower, g.upper, 0.03); }

Window wellWindow(const Model& model, const Geometry& g, std::size_t i) {
    const Well& w = model.wells[i];
    const WellGeometry& wg = g.wells[i];
    if (w.kind == WellKind::vertical) {
        const double r = 12.0 * std::max(wg.holeRadius, wg.ringRadius);
        return {{w.location.x - r, w.location.y - r}, {w.location.x + r, w.location.y + r}};
    }
    if (w.kind == WellKind::fractured) {
        const double r = 1.3 * w.fracture.halfLength;
        return {{w.location.x - r, w.location.y - r}, {w.location.x + r, w.location.y + r}};
    }
    Point lo = w.path.front(), hi = w.path.front();
    auto grow = [&](Point p) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    };
    for (const Point& p : w.path) grow(p);
    for (const SegmentFeature& f : g.records.wells[i].fractures) grow({f.end.x, f.end.y});
    return padded(lo, hi, 0.15);
}

void plotMesh(const std::filesystem::path& stem, const std::string& title, const Model& model, const Geometry& g,
              const MeshData& mesh, const Window& win) {
    const double span = std::max(win.upper.x - win.lower.x, win.upper.y - win.lower.y);
    writeFigure(stem, {1000, 900}, [&](plstream& pls) {
        pls.env(win.lower.x, win.upper.x, win.lower.y, win.upper.y, 1, 0);
        pls.lab("x (m)", "y (m)", title.c_str());

        // Sub-domains other than the reservoir, filled.
        for (std::size_t e = 0; e < mesh.triangles.size(); ++e) {
            const int d = mesh.subdomains[e];
            if (d <= 1 || d > static_cast<int>(g.subdomains.size())) continue;
            const auto& t = mesh.triangles[e];
            const Point p0 = mesh.nodes[t[0] - 1];
            if (!inWindow(p0, win, span)) continue;
            PLFLT x[3], y[3];
            for (int k = 0; k < 3; ++k) {
                x[k] = mesh.nodes[t[k] - 1].x;
                y[k] = mesh.nodes[t[k] - 1].y;
            }
            switch (g.subdomains[d - 1].kind) {
                case Subdomain::Kind::zone: pls.col0(colour::zoneFill); break;
                case Subdomain::Kind::skinRing: pls.col0(colour::ringFill); break;
                default: pls.col0(colour::barrierFill); break;
            }
            pls.fill(3, x, y);
        }
        // Mesh edges.
        pls.col0(colour::grey);
        pls.width(0.3);
        std::set<std::pair<int, int>> drawn;
        for (const auto& t : mesh.triangles) {
            for (int k = 0; k < 3; ++k) {
                const auto e = std::minmax(t[k], t[(k + 1) % 3]);
                const Point a = mesh.nodes[e.first - 1], b = mesh.nodes[e.second - 1];
                if (!inWindow(a, win, 0.1 * span) && !inWindow(b, win, 0.1 * span)) continue;
                if (drawn.insert(e).second) pls.join(a.x, a.y, b.x, b.y);
            }
        }
        // Features.
        for (const GeometryCurve& c : g.curves) {
            if (!inWindow(c.a, win, span) && !inWindow(c.b, win, span)) continue;
            if (hasOwner(c, FeatureKind::refinement)) continue;  // only there for the mesh
            int col = colour::black;
            double width = 1.5;
            for (const FeatureId& o : c.owners) {
                if (o.kind == FeatureKind::boundary) {
                    const BoundaryCondition bc = model.boundary.conditions[o.index < 0 ? 0 : o.index];
                    col = bc == BoundaryCondition::constantPressure ? colour::blue : colour::black;
                    width = 3.0;
                }
            }
            if (hasOwner(c, FeatureKind::wing) || hasOwner(c, FeatureKind::pathFracture)) {
                col = colour::red;
                width = 2.5;
            } else if (hasOwner(c, FeatureKind::conductive)) {
                col = colour::green;
                width = 2.5;
            } else if (hasOwner(c, FeatureKind::wellbore)) {
                col = colour::red;
                width = 2.0;
            } else if (hasOwner(c, FeatureKind::skinRing)) {
                col = colour::orange;
                width = 1.5;
            } else if (hasOwner(c, FeatureKind::zone) && !hasOwner(c, FeatureKind::boundary)) {
                col = colour::cyan;
                width = 1.5;
            } else if (hasOwner(c, FeatureKind::barrier) && !hasOwner(c, FeatureKind::boundary)) {
                col = colour::barrierFill;
                width = 1.5;
            }
            pls.col0(col);
            pls.width(width);
            curveLine(pls, c);
        }
        // Wellbore paths of multi-fractured wells, and every well marked and named.
        for (std::size_t i = 0; i < model.wells.size(); ++i) {
            const Well& w = model.wells[i];
            Point at = w.location;
            if (w.kind == WellKind::multiFractured) {
                pls.col0(colour::brown);
                pls.width(2.0);
                pls.lsty(2);
                for (std::size_t k = 1; k < w.path.size(); ++k)
                    pls.join(w.path[k - 1].x, w.path[k - 1].y, w.path[k].x, w.path[k].y);
                pls.lsty(1);
                at = w.path.front();
            }
            if (!inWindow(at, win, 0.0)) continue;
            pls.col0(colour::red);
            // A marker where the wellbore is too small to see; the name always.
            const WellGeometry& wg = g.wells[i];
            const bool visible = std::max(wg.holeRadius, wg.ringRadius) > 0.01 * span;
            pls.width(1.0);
            PLFLT x = at.x, y = at.y;
            pls.ssym(0, 1.2);
            if (!visible) pls.string(1, &x, &y, "●");
            pls.col0(colour::black);
            pls.ptex(x + 0.015 * span, y + 0.015 * span, 1.0, 0.0, 0.0, w.name.c_str());
        }
        pls.width(1.0);

        // Legend of what the colours mean.
        std::vector<const char*> texts;
        std::vector<PLINT> opts, lineColours, lineStyles, textColours, boxColours, boxPatterns;
        std::vector<PLFLT> lineWidths, boxScales, boxLineWidths;
        auto line = [&](const char* t, int col, double width, int style) {
            texts.push_back(t);
            opts.push_back(PL_LEGEND_LINE);
            lineColours.push_back(col);
            lineStyles.push_back(style);
            lineWidths.push_back(width);
            textColours.push_back(colour::black);
            boxColours.push_back(0);
            boxPatterns.push_back(0);
            boxScales.push_back(0.0);
            boxLineWidths.push_back(0.0);
        };
        auto box = [&](const char* t, int col) {
            line(t, col, 1.0, 1);
            opts.back() = PL_LEGEND_COLOR_BOX;
            boxColours.back() = col;
            boxScales.back() = 0.8;
        };
        bool constant = false, noFlow = false;
        for (BoundaryCondition bc : model.boundary.conditions)
            (bc == BoundaryCondition::constantPressure ? constant : noFlow) = true;
        if (noFlow) line("no-flow boundary", colour::black, 3.0, 1);
        if (constant) line("constant-pressure boundary", colour::blue, 3.0, 1);
        line("wellbore, fracture", colour::red, 2.5, 1);
        if (!model.segments.empty()) line("conductive segment", colour::green, 2.5, 1);
        bool paths = false, rings = false;
        for (const Well& w : model.wells) paths |= w.kind == WellKind::multiFractured;
        for (const WellGeometry& wg : g.wells) rings |= wg.ringRadius > 0.0;
        if (paths) line("wellbore path", colour::brown, 2.0, 2);
        if (!model.zones.empty()) box("zone", colour::zoneFill);
        if (rings) box("damaged ring (skin)", colour::ringFill);
        if (!model.barriers.empty()) box("barrier", colour::barrierFill);
        PLFLT lw = 0, lh = 0;
        pls.legend(&lw, &lh, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX,
                   PL_POSITION_INSIDE | PL_POSITION_TOP | PL_POSITION_RIGHT, 0.01, 0.01, 0.06, colour::background,
                   colour::black, 1, 0, 0, static_cast<PLINT>(texts.size()), opts.data(), 1.0, 0.8, 1.8, 0.0,
                   textColours.data(), texts.data(), boxColours.data(), boxPatterns.data(), boxScales.data(),
                   boxLineWidths.data(), lineColours.data(), lineStyles.data(), lineWidths.data(), nullptr, nullptr,
                   nullptr, nullptr);
    });
}

}  // namespace welltest::app
