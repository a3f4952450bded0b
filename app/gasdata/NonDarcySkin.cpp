/*
 * Fits the straight line skin = S + D · rate through the periods' apparent skins by ordinary least
 * squares. The sums are taken about the mean rate and mean skin, which gives the slope first and
 * the intercept from it. The residuals of that line then feed the misfit, r² and, given enough
 * points, the standard errors.
 */
#include "gasdata/NonDarcySkin.h"

#include <cmath>

namespace welltest::app {

std::optional<NonDarcyFit> fitNonDarcySkin(const std::vector<ApparentSkin>& points) {
    const double n = static_cast<double>(points.size());
    if (points.size() < 2) return std::nullopt;
    double mx = 0.0, my = 0.0;
    for (const ApparentSkin& p : points) {
        mx += p.rate / n;
        my += p.skin / n;
    }
    // Points (100, 3) and (200, 5) have means 150 and 4, so sxx = 5000 and sxy = 100, giving D =
    // 0.02 and S = 4 − 0.02 · 150 = 1.
    double sxx = 0.0, sxy = 0.0, syy = 0.0;
    for (const ApparentSkin& p : points) {
        sxx += (p.rate - mx) * (p.rate - mx);
        sxy += (p.rate - mx) * (p.skin - my);
        syy += (p.skin - my) * (p.skin - my);
    }
    // Rates that differ by less than a part in a million of their size are one rate.
    if (!(sxx > 1e-12 * mx * mx * n)) return std::nullopt;
    NonDarcyFit f;
    f.points = points;
    f.coefficient = sxy / sxx;
    f.skin = my - f.coefficient * mx;
    double ssr = 0.0;
    for (const ApparentSkin& p : points) {
        const double r = p.skin - (f.skin + f.coefficient * p.rate);
        ssr += r * r;
    }
    f.rms = std::sqrt(ssr / n);
    // Equal skins leave syy at 0; the horizontal line then fits them, and r² is set to 1 instead
    // of dividing by zero.
    f.r2 = syy > 0.0 ? 1.0 - ssr / syy : 1.0;
    if (points.size() > 2) {
        // Two parameters are fitted, so n − 2 degrees of freedom remain; with two points this
        // would divide by zero.
        const double variance = ssr / (n - 2.0);
        f.coefficientError = std::sqrt(variance / sxx);
        f.skinError = std::sqrt(variance * (1.0 / n + mx * mx / sxx));
    } else {
        f.notes.push_back("two periods: the line passes through both, no standard errors");
    }
    if (f.coefficient < 0.0)
        f.notes.push_back("D comes out negative: the apparent skin falls with rate, which non-Darcy flow does not do "
                          "(a cleaning or changing well, or lines drawn outside radial flow)");
    return f;
}

}  // namespace welltest::app
