#include "analytical/engine/ModelMapping.h"

#include "analytical/engine/BarrierWalls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>

#include "model/ModelFile.h"
#include "run/Simulation.h"

namespace welltest::app {

[[noreturn]] void refuseWithoutAnalyticalForm(const std::string& path, const std::string& feature) {
    throw ModelError(path, feature + " has no analytical form in the catalogue; run it with the numerical engine "
                                     "(--engine numerical)");
}

namespace {

[[noreturn]] void refuse(const std::string& path, const std::string& feature) {
    refuseWithoutAnalyticalForm(path, feature);
}

using analytic::OuterBoundary;
using analytic::WallCondition;
using analytic::WellType;

std::string number(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", x);
    return text;
}

bool flows(const Well& w) {
    for (const FlowPeriod& p : w.flowPeriods)
        if (p.rate != 0.0) return true;
    return false;
}

WallCondition wallCondition(BoundaryCondition c) {
    return c == BoundaryCondition::noFlow ? WallCondition::noFlow : WallCondition::constantPressure;
}

// A rectangle's frame: origin at vertex 0, unit axes along edges 0 and 3.
struct Rectangle {
    Point origin;
    double ux = 0, uy = 0, vx = 0, vy = 0;  // edge 0 direction, edge 3 reversed direction
    double width = 0, height = 0;
    // Edge conditions: edge 0 (v = 0), edge 1 (u = width), edge 2 (v = height), edge 3 (u = 0).
    BoundaryCondition conditions[4];
};

bool asRectangle(const Boundary& b, Rectangle& r) {
    if (b.points.size() != 4) return false;
    const Point& a = b.points[0];
    const Point& p1 = b.points[1];
    const Point& p3 = b.points[3];
    r.origin = a;
    r.width = std::hypot(p1.x - a.x, p1.y - a.y);
    r.height = std::hypot(p3.x - a.x, p3.y - a.y);
    if (r.width <= 0 || r.height <= 0) return false;
    r.ux = (p1.x - a.x) / r.width, r.uy = (p1.y - a.y) / r.width;
    r.vx = (p3.x - a.x) / r.height, r.vy = (p3.y - a.y) / r.height;
    const double scale = std::max(r.width, r.height);
    if (std::fabs(r.ux * r.vx + r.uy * r.vy) > 1e-9) return false;  // edges 0 and 3 square
    // Vertex 2 must close the rectangle.
    const Point& p2 = b.points[2];
    const double ex = a.x + r.ux * r.width + r.vx * r.height - p2.x;
    const double ey = a.y + r.uy * r.width + r.vy * r.height - p2.y;
    if (std::hypot(ex, ey) > 1e-9 * scale) return false;
    for (int i = 0; i < 4; ++i)
        r.conditions[i] = b.conditions.size() == 4 ? b.conditions[i] : b.conditions.front();
    return true;
}

// A circular sector: one vertex, the apex, whose two edges are the faults,
// every other vertex at the same distance from it within 1 % and no arc
// edge subtending more than 30°. The arc is the circle of the polygon's
// area (θR²/2 = area), what the mesh holds, as for a composite's zone.
struct Sector {
    Point apex;
    double ux = 0, uy = 0;  // the first fault; the wedge opens counter-clockwise from it
    double opening = 0, radius = 0;
    // The polar place of p about the apex (angle from the first fault).
    void polar(const Point& p, double& r, double& phi) const {
        const double dx = p.x - apex.x, dy = p.y - apex.y;
        r = std::hypot(dx, dy);
        phi = std::atan2(ux * dy - uy * dx, ux * dx + uy * dy);
        if (phi < 0.0) phi += 2.0 * std::numbers::pi;
    }
};

bool asSector(const Boundary& b, Sector& s) {
    const std::size_t n = b.points.size();
    if (n < 4) return false;
    double area = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const Point& p = b.points[i];
        const Point& q = b.points[(i + 1) % n];
        area += (p.x * q.y - q.x * p.y) / 2.0;
    }
    for (std::size_t j = 0; j < n; ++j) {
        const Point& apex = b.points[j];
        double low = 0.0, high = 0.0;
        for (std::size_t i = 1; i < n; ++i) {
            const Point& p = b.points[(j + i) % n];
            const double d = std::hypot(p.x - apex.x, p.y - apex.y);
            low = i == 1 ? d : std::min(low, d);
            high = std::max(high, d);
        }
        if (!(low > 0.0) || high > 1.01 * low) continue;
        // Counter-clockwise, the interior is to the left of apex → next.
        const Point& first = b.points[area > 0.0 ? (j + 1) % n : (j + n - 1) % n];
        const Point& second = b.points[area > 0.0 ? (j + n - 1) % n : (j + 1) % n];
        s.apex = apex;
        const double d0 = std::hypot(first.x - apex.x, first.y - apex.y);
        s.ux = (first.x - apex.x) / d0, s.uy = (first.y - apex.y) / d0;
        double r, previous = 0.0;
        bool arcEdges = true;
        for (std::size_t i = 1; i < n; ++i) {
            double phi;
            s.polar(b.points[area > 0.0 ? (j + i) % n : (j + n - i) % n], r, phi);
            if (i == 1) phi = 0.0;
            if (phi < previous || phi - previous > std::numbers::pi / 6.0 + 1e-9) arcEdges = false;
            previous = phi;
        }
        s.polar(second, r, s.opening);
        if (!arcEdges || !(s.opening > 0.0)) continue;
        s.radius = std::sqrt(2.0 * std::fabs(area) / s.opening);
        return true;
    }
    return false;
}

// The radius of a zone that is a circle about the producing well (a
// polygon of at least 8 vertices, each at the same distance from the well
// within 2 %, enclosing it): the circle of the polygon's area, which is
// what the numerical engine meshes; none for any other zone.
std::optional<double> circularZoneRadius(const Zone& z, const Point& at) {
    if (z.polygon.size() < 8) return std::nullopt;
    double mean = 0.0, area = 0.0;
    for (std::size_t i = 0; i < z.polygon.size(); ++i) {
        const Point& p = z.polygon[i];
        const Point& q = z.polygon[(i + 1) % z.polygon.size()];
        mean += std::hypot(p.x - at.x, p.y - at.y) / z.polygon.size();
        area += ((p.x - at.x) * (q.y - at.y) - (q.x - at.x) * (p.y - at.y)) / 2.0;
    }
    for (const Point& p : z.polygon)
        if (std::fabs(std::hypot(p.x - at.x, p.y - at.y) - mean) > 0.02 * mean) return std::nullopt;
    const double radius = std::sqrt(std::fabs(area) / std::numbers::pi);
    // A star of equidistant vertices, or one that leaves the well outside,
    // has a far smaller area than the circle through its vertices.
    if (radius < 0.9 * mean) return std::nullopt;
    return radius;
}

}  // namespace

AnalyticalModel analyticalModel(const Model& model) {
    if (model.fluid.gas) refuse("fluid.type", "a gas well (its pseudo-pressure makes the problem nonlinear)");
    if (model.zones.size() > 1) refuse("zones", "more than one zone of other properties");
    for (std::size_t i = 0; i < model.barriers.size(); ++i) {
        const Barrier& barrier = model.barriers[i];
        // One leaky line in a circle the model does not reach is the
        // catalogue's leaky fault (below); no other leaky barrier is.
        const bool alone = model.barriers.size() == 1 && model.boundary.shape == Boundary::Shape::circle;
        if (barrier.form == FaultForm::line && barrier.permeabilityMultiplier > 0.0 && !alone)
            refuse("barriers[" + std::to_string(i) + "].permeabilityMultiplier",
                   "a leaky barrier with other barriers or in a polygon (a fault that passes flow across has no "
                   "image; the catalogue's leaky fault is one line in an unbounded reservoir)");
    }
    if (!model.segments.empty()) refuse("conductiveSegments", "a conductive segment");

    AnalyticalModel out;
    std::size_t active = model.wells.size();
    for (std::size_t i = 0; i < model.wells.size(); ++i) {
        const Well& w = model.wells[i];
        const std::string path = "wells[" + std::to_string(i) + "]";
        if (w.kind == WellKind::multiFractured) refuse(path + ".type", "a multi-fractured well");
        if (!flows(w)) continue;
        if (active != model.wells.size()) refuse(path + ".flowPeriods", "a second producing well");
        active = i;
    }
    if (active == model.wells.size()) refuse("wells", "a model without a producing well");
    out.activeWell = active;
    const Well& source = model.wells[active];
    for (const FlowPeriod& p : source.flowPeriods) out.periods.push_back({p.duration, p.rate});

    analytic::DimensionalCase base;
    // The constants of the numerical run of the same model file, so that the
    // two engines answer the same equations.
    base.units = unitConstantValues(model.schedule.unitConstants);
    base.reservoir.initialPressure = model.reservoir.initialPressure;
    base.reservoir.permeability = model.reservoir.permeability;
    base.reservoir.thickness = model.reservoir.thickness;
    base.reservoir.viscosity = model.reservoir.viscosity;
    base.reservoir.volumeFactor = model.reservoir.volumeFactor;
    base.reservoir.porosity = model.reservoir.porosity;
    base.reservoir.totalCompressibility = model.reservoir.totalCompressibility;
    analytic::WellCase& c = base.dimensionless;
    const std::string sourcePath = "wells[" + std::to_string(active) + "]";
    if (source.kind == WellKind::vertical) {
        // A negative skin is the effective radius r_w e^{−S}, skin 0 on it.
        base.length = source.radius * std::exp(-std::min(source.skin, 0.0));
        c.skin = std::max(source.skin, 0.0);
        out.description = "vertical well";
    } else {
        const FractureWings& f = source.fracture;
        if (f.storativity > 0.0) refuse(sourcePath + ".fracture.storativity", "a fracture with storage of its own");
        base.length = f.halfLength;
        // On the fracture's own half-length, whatever the anisotropy (below).
        const double fcd = f.conductivity / (model.reservoir.permeability * f.halfLength);
        c.well = WellType::finiteConductivityFracture;
        c.fractureConductivity = fcd;
        out.description = "vertical fracture x_f = " + number(f.halfLength) + " m, F_CD = " + number(fcd);
    }
    // Anisotropy k_x/k_y = a (k_x = k √a, k_y = k / √a, as the simulator
    // takes them): in x' = x a^{−1/4}, y' = y a^{1/4} the reservoir is
    // isotropic of k = √(k_x k_y), its areas (and so its storage) unchanged;
    // the well's circle becomes an ellipse of semi-axes r a^{∓1/4}, whose
    // flow beyond a few radii is the circle's of radius (a^{1/4} + a^{−1/4}) r / 2.
    const double anisotropy = model.reservoir.anisotropyRatio;
    const double stretchX = std::pow(anisotropy, -0.25), stretchY = 1.0 / stretchX;
    const bool anisotropic = anisotropy != 1.0;
    if (anisotropic && source.kind != WellKind::vertical) {
        // A fracture along the unit direction (e_x, e_y) (azimuth clockwise
        // from +y) is, stretched, the straight fracture of half-length
        // x_f' = x_f √(e_x² a^{−½} + e_y² a^{½}), turned. Its flow
        // Q = −(k_f w h / μ) ∂p/∂s is the same rate at the same point, and
        // ∂p/∂s = (∂p/∂s')(x_f'/x_f), so its conductivity there is
        // (k_f w)' = k_f w x_f'/x_f, the reservoir's fluxes unchanged (unit
        // Jacobian, k = √(k_x k_y)): F_CD' = (k_f w)' / (k x_f') = k_f w / (k x_f),
        // the isotropic form on the fracture's own length. Its new direction
        // is not used (walls see the fracture as a line source at the well;
        // observation wells of a fracture are refused below).
        const double azimuth = source.fracture.azimuth * std::numbers::pi / 180.0;
        const double ex = std::sin(azimuth) * stretchX, ey = std::cos(azimuth) * stretchY;
        const double stretch = std::hypot(ex, ey);
        base.length *= stretch;
        out.description += ", anisotropic k_x/k_y = " + number(anisotropy) + " (as isotropic k = √(k_x k_y): x_f' = " +
                           number(base.length) + " m, F_CD unchanged)";
        out.notes.push_back("anisotropy: the fracture is the one of half-length " + number(base.length) +
                            " m in coordinates stretched to isotropy, at " +
                            number(std::atan2(ex, ey) * 180.0 / std::numbers::pi) + "° there");
    } else if (anisotropic) {
        base.length *= (stretchX + stretchY) / 2.0;
        out.description += ", anisotropic k_x/k_y = " + number(anisotropy) + " (as isotropic k = √(k_x k_y))";
        out.notes.push_back("anisotropy: the well is the circle of radius " + number(base.length) +
                            " m in coordinates stretched to isotropy (its ellipse's mean semi-axis; exact beyond "
                            "a few well radii)");
        // Measured: S = 3 at k_x/k_y = 4 acts in the simulator as about 2.55
        // (0.25 MPa of 5.5 in the example well's drawdown).
        if (source.skin > 0.0)
            out.notes.push_back("anisotropy: the skin is taken on the well of the stretched plane; the numerical "
                                "engine's damaged ring (r_w to 2 r_w) is an elliptical ring there, whose skin is "
                                "smaller (about 2.55 for S = 3 at k_x/k_y = 4)");
    }

    if (!model.zones.empty()) {
        // The inner zone of a radial composite: the reference properties
        // are the inner zone's (the well's), the outer zone the reservoir.
        const Zone& zone = model.zones.front();
        const std::optional<double> radius = circularZoneRadius(zone, source.location);
        if (!radius) refuse("zones[0].polygon", "a zone other than a circle centred on the producing well");
        if (source.kind != WellKind::vertical) refuse("zones", "a fractured well in a radial composite reservoir");
        if (anisotropic) refuse("reservoir.anisotropyRatio", "an anisotropic radial composite (its circle becomes an ellipse)");
        if (!model.barriers.empty()) refuse("barriers", "a barrier in a radial composite reservoir");
        const Boundary& b = model.boundary;
        if (b.shape != Boundary::Shape::circle) refuse("zones", "a radial composite reservoir inside a polygon");
        if (*radius >= 0.99 * b.radius) refuse("zones[0].polygon", "a zone reaching the outer circle");
        base.reservoir.permeability *= zone.permeabilityMultiplier;
        base.reservoir.porosity *= zone.storageMultiplier;
        c.composite.radius = *radius / base.length;
        c.composite.mobilityRatio = zone.permeabilityMultiplier;
        c.composite.diffusivityRatio = zone.permeabilityMultiplier / zone.storageMultiplier;
        out.description += ", radial composite R = " + number(*radius) + " m, M = " + number(c.composite.mobilityRatio) +
                           ", F = " + number(c.composite.diffusivityRatio);
        out.notes.push_back("zone " + zone.name + ": its " + std::to_string(zone.polygon.size()) +
                            "-gon taken as the circle of its area, R = " + number(*radius) + " m");
    }
    c.storage = analytic::dimensionlessStorage(base.reservoir, source.storage, base.length, base.units);

    // λ = α k_m r² / k is referred to the radius the numerical engine uses
    // (the first vertical or fractured well's) and to the permeability of
    // its zone; the catalogue's time is on the reference length L, so
    // λ_L = λ (L / r)², each zone's on its own permeability as the
    // catalogue's outer zone takes it.
    const auto catalogueRock = [&](const DoublePorosityRecord& rock) {
        analytic::DoublePorosity p;
        p.omega = rock.omega;
        const double ratio = base.length / lambdaRadius(model);
        p.lambda = rock.lambda * ratio * ratio;
        p.flow = rock.matrixShape == MatrixShape::slabs     ? analytic::MatrixFlow::slabs
                 : rock.matrixShape == MatrixShape::spheres ? analytic::MatrixFlow::spheres
                                                            : analytic::MatrixFlow::pseudoSteady;
        if (rock.omega >= 1.0) p.flow = analytic::MatrixFlow::none;
        return p;
    };
    const auto rockText = [](const DoublePorosityRecord& rock) {
        return rock.omega >= 1.0 ? std::string("single porosity")
                                 : std::string("double porosity (") + matrixShapeName(rock.matrixShape) +
                                       ", ω = " + number(rock.omega) + ", λ = " + number(rock.lambda) + ")";
    };
    const std::optional<DoublePorosityRecord>& outerRock = model.reservoir.doublePorosity;
    const std::optional<DoublePorosityRecord>& zoneRock = model.zones.empty() ? outerRock : model.zones.front().doublePorosity;
    const std::optional<DoublePorosityRecord>& innerRock = zoneRock ? zoneRock : outerRock;
    if (innerRock) c.porosity = catalogueRock(*innerRock);
    if (c.composite.any() && (innerRock || outerRock)) {
        // Each zone's fissures on its own time (WellResponse.h).
        c.composite.outerPorosity = outerRock ? catalogueRock(*outerRock) : analytic::DoublePorosity{};
        out.description += ", inner zone " + (innerRock ? rockText(*innerRock) : std::string("single porosity")) +
                           ", outer zone " + (outerRock ? rockText(*outerRock) : std::string("single porosity"));
    } else if (innerRock) {
        out.description += ", " + rockText(*innerRock);
    }

    if (source.changingStorage.form != welltest::StorageChange::none && source.storage > 0.0) {
        // The simulator's redistribution pressure is C_φ with the sign of
        // each rate change, whatever its size; superposition scales each
        // step's response by its change of rate, so each step takes the
        // C_φD of its own |Δq| (AnalyticalRun), here on the first change's.
        double step = 0.0, previous = 0.0;
        for (const FlowPeriod& p : source.flowPeriods) {
            if (step == 0.0) step = std::fabs(p.rate - previous);
            previous = p.rate;
        }
        out.storageChangeStep = step;
        const welltest::ChangingStorage& change = source.changingStorage;
        c.changingStorage.form = change.form == welltest::StorageChange::errorFunction
                                     ? analytic::StorageChange::errorFunction
                                     : analytic::StorageChange::exponential;
        c.changingStorage.pressure = change.pressure / analytic::pressureScale(base.reservoir, step, base.units);
        c.changingStorage.time = analytic::dimensionlessTime(base.reservoir, change.time, base.length, base.units);
        out.description += std::string(", changing storage (") + storageChangeName(change.form) +
                           ", C_φ = " + number(change.pressure) + " MPa, α = " + number(change.time) + " h)";
    }

    if (source.nonDarcySkin > 0.0) {
        if (source.changingStorage.form != welltest::StorageChange::none)
            refuse(sourcePath + ".nonDarcySkin", "a rate-dependent skin together with a changing storage");
        // Δ = a D q|q| (a the drop of a unit skin per unit rate); the storage
        // balance in rate per pressure rate, as the simulator's (24 C/B).
        out.nonDarcy.scale = analytic::pressureScale(base.reservoir, 1.0, base.units) * source.nonDarcySkin;
        out.nonDarcy.storageRate = base.units.storage * source.storage / (base.units.radialFlow * base.reservoir.volumeFactor);
        out.description += ", rate-dependent skin D = " + number(source.nonDarcySkin) + " d/m³";
    }

    const Boundary& b = model.boundary;
    const Point& at = source.location;
    // How far the model's pressure change reaches by its last time (in
    // reference lengths, the stretched frame's): a barrier's opening, or a
    // circle, beyond it is not felt.
    double endTime = 0.0;
    for (const Well& w : model.wells) {
        double total = 0.0;
        for (const FlowPeriod& p : w.flowPeriods) total += p.duration;
        endTime = std::max(endTime, total);
    }
    const double reach = modelReach(analytic::dimensionlessTime(base.reservoir, endTime, base.length, base.units),
                                    c.porosity.flow == analytic::MatrixFlow::none ? 1.0 : c.porosity.omega);
    // The barriers in the frame of the image walls.
    auto barriersInFrame = [&](const std::function<void(const Point&, double&, double&)>& to) {
        std::vector<FrameBarrier> framed;
        for (std::size_t i = 0; i < model.barriers.size(); ++i) {
            const Barrier& m = model.barriers[i];
            FrameBarrier f;
            f.path = "barriers[" + std::to_string(i) + "]";
            to(m.start, f.x0, f.y0);
            to(m.end, f.x1, f.y1);
            if (m.form == FaultForm::strip) {
                // Its half width across, as the frame (stretched) has it.
                const double l = std::hypot(m.end.x - m.start.x, m.end.y - m.start.y);
                const Point side{m.start.x - (m.end.y - m.start.y) / l * m.width / 2,
                                 m.start.y + (m.end.x - m.start.x) / l * m.width / 2};
                double sx = 0, sy = 0;
                to(side, sx, sy);
                f.halfWidth = std::hypot(sx - f.x0, sy - f.y0);
            }
            framed.push_back(f);
        }
        return framed;
    };
    Rectangle rect;
    Sector sector;
    // Positions of the other wells in the frame the images are set in
    // (reference lengths).
    auto placeCircle = [&](const Point& p, double& x, double& y) {
        x = (p.x - at.x) * stretchX / base.length;
        y = (p.y - at.y) * stretchY / base.length;
    };
    std::function<void(const Point&, double&, double&)> place = placeCircle;
    if (b.shape == Boundary::Shape::circle && !model.barriers.empty()) {
        // Faults in a circle: images only while the circle is not felt, an
        // unbounded reservoir in the frame of the first barrier.
        const double offCentre = std::hypot(at.x - b.centre.x, at.y - b.centre.y);
        if ((b.radius - offCentre) / base.length < reach)
            refuse("barriers", "a barrier in a circle within the model's reach (the circle " +
                                   number(b.radius - offCentre) + " m from the well, the reach " +
                                   number(reach * base.length) + " m)");
        if (anisotropic) refuse("reservoir.anisotropyRatio", "an anisotropic reservoir with barriers in a circle");
        const Barrier& first = model.barriers.front();
        const double l = std::hypot(first.end.x - first.start.x, first.end.y - first.start.y);
        const double ux = (first.end.x - first.start.x) / l, uy = (first.end.y - first.start.y) / l;
        place = [ux, uy, at, length = base.length](const Point& p, double& x, double& y) {
            const double dx = p.x - at.x, dy = p.y - at.y;
            x = (dx * ux + dy * uy) / length;
            y = (dy * ux - dx * uy) / length;
        };
        const Barrier& only = model.barriers.front();
        if (only.form == FaultForm::line && only.permeabilityMultiplier > 0.0) {
            // A leaky fault (LeakyFault.h): c = k_f / w, c_D = c L / k. Its
            // tips must lie beyond the reach, the foot of the well's
            // perpendicular on the line between them.
            const std::string path = "barriers[0]";
            if (source.kind != WellKind::vertical) refuse(path, "a leaky fault by a fractured well");
            if (model.wells.size() > 1) refuse(path, "a leaky fault with observation wells");
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            place(only.start, x0, y0);
            place(only.end, x1, y1);
            const double distance = std::fabs(y0);
            const double nearTip = std::min(std::hypot(x0, y0), std::hypot(x1, y1));
            if (x0 * x1 >= 0.0 || nearTip < reach)
                refuse(path, "a leaky fault ending within the model's reach (its nearer tip " +
                                 number(nearTip * base.length) + " m from the well, the reach " +
                                 number(reach * base.length) + " m)");
            if (distance <= 1.0) refuse(path, "a barrier through the well");
            c.boundary = OuterBoundary::infinite;
            c.leakyFault.distance = distance;
            c.leakyFault.conductance = only.permeabilityMultiplier * base.length / only.width;
            out.description += ", unbounded (the circle r_e = " + number(b.radius) + " m not reached), leaky fault " +
                               number(distance * base.length) + " m away (k_f/k = " +
                               number(only.permeabilityMultiplier) + " over " + number(only.width) + " m)";
        } else {
            c.boundary = OuterBoundary::walls;
            c.walls = compartmentWalls(analytic::ImageWalls{}, barriersInFrame(place), reach, base.length, out.notes);
            out.description += ", unbounded (the circle r_e = " + number(b.radius) + " m not reached)";
        }
        out.notes.push_back("the circle r_e = " + number(b.radius) + " m lies beyond the model's reach (" +
                            number(reach * base.length) + " m): the reservoir is taken as unbounded");
    } else if (b.shape == Boundary::Shape::circle) {
        if (anisotropic) refuse("reservoir.anisotropyRatio", "an anisotropic reservoir in a circle (an ellipse once "
                                                              "stretched to isotropy)");
        const double offCentre = std::hypot(at.x - b.centre.x, at.y - b.centre.y);
        if (offCentre > 1e-6 * b.radius) refuse("boundary.centre", "a circle not centred on the producing well");
        const bool closed = b.conditions.front() == BoundaryCondition::noFlow;
        c.boundary = closed ? OuterBoundary::closedCircle : OuterBoundary::constantPressureCircle;
        c.outerRadius = b.radius / base.length;
        out.description += std::string(closed ? ", closed" : ", constant-pressure") + " circle r_e = " + number(b.radius) + " m";
    } else if (asRectangle(b, rect)) {
        const double u = (at.x - rect.origin.x) * rect.ux + (at.y - rect.origin.y) * rect.uy;
        const double v = (at.x - rect.origin.x) * rect.vx + (at.y - rect.origin.y) * rect.vy;
        if (u <= 0 || v <= 0 || u >= rect.width || v >= rect.height) refuse(sourcePath + ".location", "a well outside its rectangle");
        // Stretched to isotropy a rectangle square to the axes stays one,
        // each edge's direction scaled by its axis' stretch.
        double stretchU = 1.0, stretchV = 1.0;
        if (anisotropic) {
            if (std::fabs(rect.ux * rect.uy) > 1e-9)
                refuse("reservoir.anisotropyRatio", "an anisotropic reservoir in a rectangle not square to the axes "
                                                    "of permeability (a parallelogram once stretched to isotropy)");
            const bool alongX = std::fabs(rect.ux) > 0.5;
            stretchU = alongX ? stretchX : stretchY;
            stretchV = alongX ? stretchY : stretchX;
        }
        c.boundary = OuterBoundary::walls;
        c.walls.x = {u * stretchU / base.length, (rect.width - u) * stretchU / base.length,
                     wallCondition(rect.conditions[3]), wallCondition(rect.conditions[1])};
        c.walls.y = {v * stretchV / base.length, (rect.height - v) * stretchV / base.length,
                     wallCondition(rect.conditions[0]), wallCondition(rect.conditions[2])};
        place = [rect, at, length = base.length, stretchU, stretchV](const Point& p, double& x, double& y) {
            const double dx = p.x - at.x, dy = p.y - at.y;
            x = (dx * rect.ux + dy * rect.uy) * stretchU / length;
            y = (dx * rect.vx + dy * rect.vy) * stretchV / length;
        };
        out.description += ", rectangle " + number(rect.width) + " m × " + number(rect.height) + " m";
        if (!model.barriers.empty())
            c.walls = compartmentWalls(c.walls, barriersInFrame(place), reach, base.length, out.notes);
    } else if (asSector(b, sector)) {
        for (std::size_t i = 0; i < b.conditions.size(); ++i)
            if (b.conditions[i] != BoundaryCondition::noFlow)
                refuse("boundary.conditions[" + std::to_string(i) + "]",
                       "a constant-pressure edge of a wedge (its faults and arc are sealing in the catalogue)");
        if (!model.barriers.empty()) refuse("barriers", "a barrier inside a wedge");
        if (anisotropic) refuse("reservoir.anisotropyRatio", "an anisotropic reservoir in a wedge (its arc becomes an "
                                                              "ellipse's once stretched to isotropy)");
        constexpr double arcReach = 0.8;  // of the arc's radius (WedgeSeries.h)
        auto inside = [&](const Point& p, const std::string& path) {
            double r, phi;
            sector.polar(p, r, phi);
            if (!(phi > 0.0 && phi < sector.opening && r < sector.radius))
                refuse(path + ".location", "a well outside its wedge");
            if (r > arcReach * sector.radius)
                refuse(path + ".location", "a well of a wedge farther from the apex than 0.8 of the arc's radius");
        };
        for (std::size_t i = 0; i < model.wells.size(); ++i)
            inside(model.wells[i].location, "wells[" + std::to_string(i) + "]");
        double rho, phi;
        sector.polar(at, rho, phi);
        c.boundary = OuterBoundary::wedge;
        c.wedge.opening = sector.opening;
        c.wedge.apexDistance = rho / base.length;
        c.wedge.angle = phi;
        c.wedge.outerRadius = sector.radius / base.length;
        place = [sector, at, length = base.length](const Point& p, double& x, double& y) {
            const double dx = p.x - at.x, dy = p.y - at.y;
            x = (dx * sector.ux + dy * sector.uy) / length;
            y = (sector.ux * dy - sector.uy * dx) / length;
        };
        out.description += ", wedge of " + number(sector.opening * 180.0 / std::numbers::pi) + "° closed at " +
                           number(sector.radius) + " m";
    } else {
        refuse("boundary.points", "a polygon other than a rectangle or a circular sector");
    }
    if (c.well != WellType::vertical && c.boundary != OuterBoundary::walls && c.boundary != OuterBoundary::infinite &&
        c.boundary != OuterBoundary::wedge)
        refuse("boundary.shape", "a fractured well inside a circle");
    if (c.well != WellType::vertical && c.boundary == OuterBoundary::wedge &&
        c.wedge.apexDistance * std::sin(std::min({c.wedge.angle, c.wedge.opening - c.wedge.angle, std::numbers::pi / 2})) < 5.0)
        out.notes.push_back("the fracture's images are line sources at the well: a fault nearer than 5 x_f "
                            "makes that approximate");
    if (c.well != WellType::vertical && c.boundary == OuterBoundary::walls &&
        analytic::nearestWall(c.walls) < 5.0)
        out.notes.push_back("the fracture's images are line sources at the well: a wall nearer than 5 x_f "
                            "makes that approximate");
    if (c.boundary == OuterBoundary::walls && !model.barriers.empty())
        out.description += ", sealing barriers as image walls";
    base.inversion = analytic::preferredInversion(c);

    for (std::size_t i = 0; i < model.wells.size(); ++i) {
        analytic::DimensionalCase w = base;
        if (i != active) {
            if (c.well != WellType::vertical)
                refuse("wells[" + std::to_string(i) + "]", "an observation well of a fractured well");
            place(model.wells[i].location, w.dimensionless.pointX, w.dimensionless.pointY);
            if (c.boundary == OuterBoundary::walls && !model.barriers.empty() &&
                !insideWalls(c.walls, w.dimensionless.pointX, w.dimensionless.pointY))
                refuse("wells[" + std::to_string(i) + "].location",
                       "an observation well beyond a barrier from the producing well");
            if (model.wells[i].storage > 0.0)
                out.notes.push_back(model.wells[i].name + ": its own wellbore storage is left out (an observation "
                                    "point of the analytical engine)");
        }
        out.wells.push_back(w);
    }
    return out;
}

}  // namespace welltest::app
