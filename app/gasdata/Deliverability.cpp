/*
 * Turns the flowing periods of a gas test into deliverability lines, open flows and an inflow
 * curve. The points are sorted first: the extended flow is set apart, the others are referred to
 * their own start pressures, and those without a fall are left out with a note. Two straight-line
 * fits then give the back-pressure and LIT lines, whose n and b are carried over to the extended
 * flow's point. The curve is drawn last because it depends on which of the lines exist.
 */
#include "gasdata/Deliverability.h"

#include <cmath>

#include "data/StraightLine.h"

namespace welltest::app {

// With a = 1, b = 1 and a drop of 6, q = 12 / (1 + √25) = 2, and 2 + 2² gives the 6 back. The
// negated test also turns away a drop that is not a number. A negative b gives no value, even with
// a positive a.
std::optional<double> litOpenFlow(double a, double b, double drop) {
    if (!(drop > 0.0)) return std::nullopt;
    if (b > 0.0) {
        // The root of b q² + a q − Δψ written so that it does not cancel for small b.
        const double q = 2.0 * drop / (a + std::sqrt(a * a + 4.0 * b * drop));
        return std::isfinite(q) && q > 0.0 ? std::optional<double>(q) : std::nullopt;
    }
    if (b == 0.0 && a > 0.0) return drop / a;
    return std::nullopt;
}

Deliverability deliverability(const std::vector<FlowPoint>& flows, double staticPressure,
                              const std::function<double(double)>& potential, const std::string& variable,
                              const std::string& potentialUnit, std::optional<std::pair<double, double>> stabilisedLine) {
    Deliverability d;
    d.variable = variable;
    d.potentialUnit = potentialUnit;
    d.staticPressure = staticPressure;
    // Zero is a gauge pressure, so the largest drop ends at one atmosphere and not at vacuum.
    d.openFlowDrop = potential(staticPressure) - potential(0.0);
    bool shutInBetween = false;
    std::optional<PeriodKind> marked;
    bool mixed = false;
    for (const FlowPoint& f : flows) {
        if (f.kind == PeriodKind::extended) {
            // Only an extended flow whose pressure fell is stored, so a later one can still be
            // taken when the first was left out.
            if (d.extended) {
                d.notes.push_back("period " + std::to_string(f.period) + " is marked extended as well as period " +
                                  std::to_string(d.extended->period) + ": the first is taken, this one left out");
                continue;
            }
            // The stabilised flow drains the reservoir at large: referred to its static pressure.
            DeliverabilityPoint p{f.period, f.rate, staticPressure, f.flowingPressure,
                                  potential(staticPressure) - potential(f.flowingPressure)};
            if (p.potentialDrop > 0.0) d.extended = p;
            else d.notes.push_back("extended period " + std::to_string(f.period) + " left out: its pressure did not fall");
            continue;
        }
        if (isFlowKind(f.kind)) {
            if (marked && *marked != f.kind) mixed = true;
            if (!marked) marked = f.kind;
        }
        // Flows with no shut-in between them carry the same copied start pressure, so exact
        // comparison with the first flow's is enough to tell that a shut-in came between.
        if (f.startPressure != flows.front().startPressure) shutInBetween = true;
        DeliverabilityPoint p{f.period, f.rate, f.startPressure, f.flowingPressure,
                              potential(f.startPressure) - potential(f.flowingPressure)};
        // Both must be positive because their logarithms are taken below and the drop is divided
        // by the rate.
        if (p.potentialDrop > 0.0 && p.rate > 0.0) d.points.push_back(p);
        else d.notes.push_back("period " + std::to_string(f.period) + " left out: its pressure did not fall below the one it started from");
    }
    const std::string fromShutIn = ": each flow from the pressure at the end of the shut-in before it";
    // One consistent mark decides the name of the test. The start pressures are not changed by it,
    // so a mark that disagrees with the shut-ins only adds a note.
    if (marked && !mixed) {
        d.testKind = std::string(periodKindName(*marked)) + " (marked in the rate file)" +
                     (*marked == PeriodKind::flowAfterFlow ? ": every flow from the pressure before the sequence" : fromShutIn);
        if (*marked == PeriodKind::flowAfterFlow && shutInBetween)
            d.notes.push_back("the flows are marked flow-after-flow but shut-ins separate some: each is referred to the "
                              "pressure at the end of the shut-in before its sequence");
        if (*marked != PeriodKind::flowAfterFlow && !shutInBetween && d.points.size() > 1)
            d.notes.push_back(std::string("the flows are marked ") + periodKindName(*marked) +
                              " but no shut-in separates them: they are referred to the one pressure they started from");
    } else {
        if (mixed) d.notes.push_back("the flows are marked as different kinds of test: the kind is recognised from the shut-ins");
        d.testKind = shutInBetween ? "isochronal (or modified isochronal)" + fromShutIn
                                   : "flow-after-flow: every flow from the static pressure";
    }
    if (d.points.size() >= 2) {
        std::vector<double> logQ, logDrop, q, dropPerRate;
        for (const DeliverabilityPoint& p : d.points) {
            logQ.push_back(std::log10(p.rate));
            logDrop.push_back(std::log10(p.potentialDrop));
            q.push_back(p.rate);
            dropPerRate.push_back(p.potentialDrop / p.rate);
        }
        // log Δψ is the abscissa, so the slope is n directly and the intercept is log10 C, undone
        // by the power of ten.
        const LineFit bp = fitLine(logDrop, logQ, 0, logQ.size() - 1);
        BackPressureLine line{std::pow(10.0, bp.intercept), bp.slope, bp.r2, 0.0};
        line.openFlow = line.c * std::pow(d.openFlowDrop, line.n);
        if (line.n < 0.5 || line.n > 1.0)
            d.notes.push_back("back-pressure exponent n = " + std::to_string(line.n) +
                              " is outside 0.5 (fully turbulent) to 1 (laminar): the points are doubtful");
        d.backPressure = line;
        const LineFit lf = fitLine(q, dropPerRate, 0, q.size() - 1);
        LitLine lit{lf.intercept, lf.slope, lf.r2, litOpenFlow(lf.intercept, lf.slope, d.openFlowDrop), "test points"};
        if (!lit.openFlow) d.notes.push_back("the test's LIT line gives no open flow (a ≤ 0 with b ≤ 0)");
        d.lit = lit;
    } else {
        d.notes.push_back("deliverability needs two flowing periods or more whose pressure fell (" +
                          std::to_string(d.points.size()) + " here)");
    }
    if (d.extended && d.lit && d.backPressure) {
        const DeliverabilityPoint& e = *d.extended;
        // The line is made to pass through the extended point: with Δψ = 110, q = 10 and b = 0.1,
        // a = (110 − 10) / 10 = 10, and 10 · 10 + 0.1 · 100 returns 110. The r2 of 1 given to the
        // lines through this point is not a fit result.
        const double a = (e.potentialDrop - d.lit->b * e.rate * e.rate) / e.rate;
        d.extendedLit = LitLine{a, d.lit->b, 1.0, litOpenFlow(a, d.lit->b, d.openFlowDrop),
                                "the extended flow with b of the test points"};
        BackPressureLine bp{e.rate / std::pow(e.potentialDrop, d.backPressure->n), d.backPressure->n, 1.0, 0.0};
        bp.openFlow = bp.c * std::pow(d.openFlowDrop, bp.n);
        d.extendedBackPressure = bp;
    } else if (d.extended) {
        d.notes.push_back("the extended flow needs the lines of two transient flows or more for its stabilised lines");
    }
    if (stabilisedLine)
        d.stabilised = LitLine{stabilisedLine->first, stabilisedLine->second, 1.0,
                               litOpenFlow(stabilisedLine->first, stabilisedLine->second, d.openFlowDrop),
                               "k, S and D of the semilog lines and the drainage area"};
    // Gives 21 pressures from static down to zero gauge in equal steps; i = 5 is 0.75 of the
    // static pressure. The first point has no drop, which litOpenFlow refuses, so its zero rate is
    // written directly.
    const auto curve = [&](const std::optional<LitLine>& line) {
        std::vector<IprPoint> out;
        if (!line || !line->openFlow) return out;
        const int steps = 20;
        for (int i = 0; i <= steps; ++i) {
            const double pwf = staticPressure * (steps - i) / steps;
            const double drop = potential(staticPressure) - potential(pwf);
            const auto q = i == 0 ? std::optional<double>(0.0) : litOpenFlow(line->a, line->b, drop);
            if (q) out.push_back({pwf, *q});
        }
        return out;
    };
    // The transient analysis's line comes first, then the extended flow's, then the test's. The
    // choice is made on the line being present: one without an open flow gives an empty curve,
    // with no step down to the next.
    d.ipr = curve(d.stabilised ? d.stabilised : d.extendedLit ? d.extendedLit : d.lit);
    if (d.stabilised || d.extendedLit) d.testIpr = curve(d.lit);
    return d;
}

}  // namespace welltest::app
