// Two sealing faults meeting at any angle (app/analytical/WedgeSeries.h),
// against forms that share none of its code: the images of the angles
// π/n (their transform, and the well's pressure inverted by Talbot where
// the series is inverted by Stehfest), the late-time radial flow of the
// wedge (derivative π/θ, 2π/θ times the infinite reservoir's ½) and the
// infinite-acting well before the faults are felt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "analytical/BesselFunctions.h"
#include "analytical/WedgeSeries.h"
#include "analytical/WellResponse.h"

using namespace welltest::analytic;

namespace {

constexpr double kPi = std::numbers::pi;

double relative(double value, double exact) { return std::fabs(value - exact) / std::fabs(exact); }

real besselK0(real x) { return scaledK0(x) * std::exp(-x); }

WellCase wedgeCase(double opening, double apexDistance, double angle, int order = 2) {
    WellCase c;
    c.boundary = OuterBoundary::wedge;
    c.wedge.order = order;
    c.wedge.opening = opening;
    c.wedge.apexDistance = apexDistance;
    c.wedge.angle = angle;
    return c;
}

}  // namespace

// At θ = π/n the series is the 2n images: the regular part at the well
// (the images less the well's own source, the mean of two points 1e-4 on
// either side of it) and the sum at points inside, for k on both sides of
// the images-only early branch (x = kρ = 25, where the two must meet to
// rounding: Stehfest's weights would amplify a step between them).
TEST(CatalogueWedge, SeriesIsTheImagesAtPiOverN) {
    struct Geometry {
        int order;
        double apexDistance, angle;
    };
    for (const Geometry g : {Geometry{1, 300.0, 0.7}, Geometry{2, 500.0, 0.2}, Geometry{3, 80.0, 0.5},
                             Geometry{4, 1000.0, 0.05}, Geometry{6, 40.0, 0.26}}) {
        Wedge images{g.order, g.apexDistance, g.angle, WallCondition::noFlow};
        Wedge series = images;
        series.opening = kPi / g.order;
        for (real x : {1e-3L, 0.1L, 1.0L, 5.0L, 15.0L, 24.9L, 25.1L, 40.0L}) {
            const real k = x / g.apexDistance;
            const real expected =
                0.5L * (wedgeImageSum(images, k, 1e-4, 0.0) + wedgeImageSum(images, k, -1e-4, 0.0)) - besselK0(1e-4L * k);
            const real got = wedgeSeriesRegularPart(series, k);
            EXPECT_NEAR(static_cast<double>(got), static_cast<double>(expected), 1e-11 * (1.0 + std::fabs(double(expected))))
                << "n " << g.order << " x " << static_cast<double>(x);
            // A point towards the apex and one beside the well, inside.
            const double ux = -std::cos(g.angle), uy = -std::sin(g.angle);
            const double towards = 0.75 * g.apexDistance, beside = 0.3 * g.apexDistance * std::min(g.angle, kPi / g.order - g.angle);
            for (const auto& [ex, ey] : {std::pair{towards * ux, towards * uy}, std::pair{-beside * uy, beside * ux}}) {
                const real pointImages = wedgeImageSum(images, k, ex, ey);
                EXPECT_NEAR(static_cast<double>(wedgeSeriesSum(series, k, ex, ey)), static_cast<double>(pointImages),
                            1e-10 * (1.0 + std::fabs(double(pointImages))))
                    << "n " << g.order << " x " << static_cast<double>(x) << " point " << ex << ", " << ey;
            }
        }
    }
}

// The well with storage and skin at 60°, 90° and 45°: the series inverted
// by Stehfest against the images inverted by Talbot, over t_D 0.1 … 10⁶.
// The images are summed at the sand face, the series' regular part at the
// well's centre: they differ by (1/d)² of the nearest image d, d ≥ 140 here.
// The second well sees the series meet the images (kρ = 25) at the end of
// its storage, where a step of 2e-12 in R between them once made 1 % of the
// derivative.
TEST(CatalogueWedge, WellPressureAgainstTheImagesByTheOtherInversion) {
    struct Well {
        double apexDistance, angle, storage, skin;
    };
    for (const Well w : {Well{400.0, 0.18, 100.0, 2.0}, Well{1200.0, 0.4, 530.0, 3.0}}) {
        for (int order : {3, 2, 4}) {
            WellCase images = wedgeCase(0.0, w.apexDistance, std::min(w.angle, 0.4 * kPi / order), order);
            images.storage = w.storage;
            images.skin = w.skin;
            WellCase series = images;
            series.wedge.opening = kPi / order;
            for (double t = 0.1; t <= 1.01e6; t *= std::pow(10.0, 0.25)) {
                EXPECT_LT(relative(wellPressure(series, t, Inversion::stehfest), wellPressure(images, t, Inversion::talbot)),
                          1e-3)
                    << "n " << order << " t_D " << t;
                EXPECT_LT(relative(wellPressureDerivative(series, t, Inversion::stehfest),
                                   wellPressureDerivative(images, t, Inversion::talbot)),
                          5e-3)
                    << "n " << order << " t_D " << t;
            }
        }
    }
}

// Any angle: before the faults are felt the infinite-acting well; late,
// radial flow of the wedge, the derivative π/θ (2π/θ times ½).
TEST(CatalogueWedge, InfiniteActingThenTheWedgesRadialFlow) {
    WellCase infinite;
    infinite.storage = 50.0;
    infinite.skin = 1.0;
    for (double degrees : {50.0, 75.0, 120.0, 135.0, 250.0}) {
        const double opening = degrees * kPi / 180.0;
        WellCase c = wedgeCase(opening, 2000.0, 0.4 * opening);
        c.storage = infinite.storage;
        c.skin = infinite.skin;
        for (double t : {0.1, 10.0, 1e3, 1e4}) {
            EXPECT_LT(relative(wellPressure(c, t, Inversion::stehfest), wellPressure(infinite, t, Inversion::stehfest)), 1e-6)
                << degrees << "° t_D " << t;
            EXPECT_LT(relative(wellPressureDerivative(c, t, Inversion::stehfest),
                               wellPressureDerivative(infinite, t, Inversion::stehfest)),
                      1e-5)
                << degrees << "° t_D " << t;
        }
        c.wedge.apexDistance = 50.0;
        EXPECT_LT(relative(wellPressureDerivative(c, 1e9, Inversion::stehfest), kPi / opening), 1e-4) << degrees << "°";
    }
}

// An observation point takes the rate its well's storage lets through the
// sand face: until the boundaries are felt, the infinite reservoir's point
// at the same distance, for the wedge's series and images and for walls
// (whose sand-face response the storage once took at the point itself,
// 10 % too much Δp at a point 1000 r_w away during storage).
TEST(CatalogueWedge, ObservationPointTakesTheSandFacesRate) {
    WellCase infinite;
    infinite.storage = 500.0;
    infinite.skin = 3.0;
    infinite.pointX = 1000.0;
    WellCase series = wedgeCase(75.0 * kPi / 180.0, 20000.0, 0.5), images = wedgeCase(0.0, 20000.0, 0.5, 3);
    WellCase walls;
    walls.boundary = OuterBoundary::walls;
    walls.walls.x = {8000.0, 9000.0};
    walls.walls.y = {7000.0, 0.0};
    for (WellCase* c : {&series, &images, &walls}) {
        c->storage = infinite.storage;
        c->skin = infinite.skin;
        // The point 1000 from the well, across the wedge's bisector.
        c->pointX = c == &walls ? 1000.0 : -1000.0 * std::sin(0.5);
        c->pointY = c == &walls ? 0.0 : 1000.0 * std::cos(0.5);
        for (double t : {3e4, 1e5, 1e6})
            EXPECT_LT(relative(wellPressure(*c, t, Inversion::stehfest), wellPressure(infinite, t, Inversion::stehfest)), 1e-6)
                << (c == &walls ? "walls" : c == &images ? "images" : "series") << " t_D " << t;
    }
}

// Closed by a sealing arc of radius R about the apex: the open wedge until
// the arc is felt, then the pseudo-steady state of the sector's area
// θR²/2, the derivative 2π t_D / A at the well and at a point alike.
TEST(CatalogueWedge, ClosedSectorReachesItsPseudoSteadyState) {
    for (double degrees : {50.0, 120.0, 250.0}) {
        const double opening = degrees * kPi / 180.0, radius = 1000.0;
        WellCase open = wedgeCase(opening, 400.0, 0.3 * opening);
        WellCase closed = open;
        closed.wedge.outerRadius = radius;
        for (double t : {1.0, 100.0, 3e3})
            EXPECT_LT(relative(wellPressure(closed, t, Inversion::stehfest), wellPressure(open, t, Inversion::stehfest)), 1e-9)
                << degrees << "° t_D " << t;
        const double area = opening * radius * radius / 2.0, t = 2e7;
        EXPECT_LT(relative(wellPressureDerivative(closed, t, Inversion::stehfest), 2.0 * kPi * t / area), 1e-6) << degrees << "°";
        WellCase point = closed;
        point.pointX = -150.0;  // towards the apex's side, inside
        point.pointY = 100.0;
        EXPECT_LT(relative(wellPressureDerivative(point, t, Inversion::stehfest), 2.0 * kPi * t / area), 1e-6) << degrees << "°";
    }
}

TEST(CatalogueWedge, RefusesWhatTheSeriesDoesNotHold) {
    Wedge w{2, 100.0, 0.3, WallCondition::constantPressure, 1.0};
    EXPECT_THROW(wedgeSeriesRegularPart(w, 0.1L), std::invalid_argument);
    w.condition = WallCondition::noFlow;
    w.angle = 1.2;  // beyond the second fault
    EXPECT_THROW(wedgeSeriesRegularPart(w, 0.1L), std::invalid_argument);
    w.angle = 0.3;
    EXPECT_THROW(wedgeSeriesSum(w, 0.1L, 0.0, -50.0), std::invalid_argument);  // below the first fault
    EXPECT_THROW(wedgeSeriesRegularPart(w, complex(0.1L, 0.1L)), std::logic_error);
    w.outerRadius = 110.0;  // the well beyond 0.8 of the arc's radius
    EXPECT_THROW(wedgeSeriesRegularPart(w, 0.1L), std::invalid_argument);
    EXPECT_EQ(preferredInversion(wedgeCase(1.0, 100.0, 0.3)), Inversion::stehfest);
}
