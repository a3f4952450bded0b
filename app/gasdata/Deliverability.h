// The deliverability of a gas well from the flowing periods of a test, in a
// potential ψ of the pressure, either the pseudo-pressure m(p) or the
// square of the absolute pressure P²:
//
//   back-pressure (Rawlins–Schellhardt)   q = C (Δψ)^n,
//   laminar–inertial–turbulent (LIT)      Δψ = a q + b q²,
//
// Δψ = ψ(p_R) − ψ(p_wf) of each flowing period's last reading, p_R the
// pressure the period started from after a shut-in (the static pressure for
// a flow-after-flow sequence; the pressure at the end of the shut-in before
// it for isochronal and modified isochronal tests). Steps: log q against
// log Δψ (slope n, intercept log C); Δψ/q against q (intercept a, slope b);
// the absolute open flow (AOF) at p_wf = 0 gauge (one atmosphere) from each,
// against the static pressure. A stabilised LIT line comes from the
// transient analysis instead, with a drainage area A of shape factor C_A:
//
//   a = c T / (k h) · [½ ln(4 A / (e^γ C_A r_w²)) + S],  b = c T D / (k h),
//
// c T = a_unit · (2 p_sc / T_sc) · T (the simulator's gas rate term) for
// m(p), and c T = 2 P_i a_unit μ_i B_gi for P² (the same line where μZ is
// that of p_i). The inflow performance (IPR) is the stabilised line's
// q(p_wf), else the test's LIT line.
//
// Periods marked in the rate file (PeriodKind.h) name the kind of test
// instead of its recognition from the shut-ins, and an extended flow is
// kept out of the transient lines: the stabilised lines go through its
// point, referred to the static pressure, with the transient lines' b and
// n (b and n do not depend on the flow's duration, a and C do):
//
//   a_ext = (Δψ_ext − b q_ext²) / q_ext,   C_ext = q_ext / Δψ_ext^n.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/PeriodKind.h"

namespace welltest::app {

struct DeliverabilityPoint {
    int period = 0;
    double rate = 0.0;            // standard m³/d
    double startPressure = 0.0;   // p_R of the point, gauge MPa
    double flowingPressure = 0.0; // p_wf, gauge MPa
    double potentialDrop = 0.0;   // Δψ
};

struct LitLine {
    double a = 0.0, b = 0.0;      // Δψ = a q + b q²
    double r2 = 0.0;
    std::optional<double> openFlow;  // AOF, standard m³/d
    std::string source;           // "test points", "k, S, D and the drainage area"
};

struct BackPressureLine {
    double c = 0.0, n = 0.0;      // q = C Δψ^n
    double r2 = 0.0;
    double openFlow = 0.0;
};

struct IprPoint {
    double flowingPressure = 0.0;  // gauge MPa
    double rate = 0.0;             // standard m³/d
};

struct Deliverability {
    std::string variable;          // "pseudoPressure", "pressureSquared"
    std::string potentialUnit;     // "MPa2/(mPa.s)", "MPa2"
    std::string testKind;          // "flow-after-flow", "isochronal (or modified isochronal)"
    double staticPressure = 0.0;   // gauge MPa
    double openFlowDrop = 0.0;     // ψ(p_static) − ψ(0 gauge)
    std::vector<DeliverabilityPoint> points;
    std::optional<BackPressureLine> backPressure;
    std::optional<LitLine> lit;
    std::optional<LitLine> stabilised;
    // The extended flow's point and the stabilised lines through it.
    std::optional<DeliverabilityPoint> extended;
    std::optional<LitLine> extendedLit;
    std::optional<BackPressureLine> extendedBackPressure;
    std::vector<IprPoint> ipr;
    std::vector<IprPoint> testIpr;  // the test's LIT line's, when the IPR is the stabilised one
    std::vector<std::string> notes;
};

struct FlowPoint {
    int period = 0;
    double rate = 0.0, startPressure = 0.0, flowingPressure = 0.0;
    PeriodKind kind = PeriodKind::unmarked;
};

// The lines from the points; `potential` maps a gauge pressure to ψ. A
// stabilised line, when given (a, b), is used for the IPR and its AOF.
Deliverability deliverability(const std::vector<FlowPoint>& points, double staticPressure,
                              const std::function<double(double)>& potential, const std::string& variable,
                              const std::string& potentialUnit, std::optional<std::pair<double, double>> stabilisedLine);

// The AOF of a LIT line for a drop Δψ_max; none unless a > 0 or b > 0 give one.
std::optional<double> litOpenFlow(double a, double b, double drop);

}  // namespace welltest::app
