// The unit-rate drawdown response of a deconvolution, written through its
// log-derivative: with z = ln t and g(z) = ln(dΔp_u/d ln t),
//
//   Δp_u(t) = ∫_{−∞}^{ln t} e^{g(z)} dz,
//
// g linear between nodes z_0 < … < z_{N−1}. Before z_0 the response is
// taken as wellbore storage (unit slope, g rising with z), so that the part
// of the integral below z_0 is e^{g_0}; after z_{N−1} g keeps its last
// value. Then, with I_i = Δp_u(e^{z_i}):
//
//   I_0 = e^{g_0},   I_{i+1} = I_i + S(g_i, g_{i+1}, h_i, 1),
//   S(a, b, h, u) = h u ∫_0^1 e^{a + (b − a) u x} dx,   h_i = z_{i+1} − z_i,
//
// and at a time inside segment i, a fraction u of it along,
// Δp_u = I_i + S(g_i, g_{i+1}, h_i, u).
//
// Steps: S in closed form, h e^a u (e^{(b−a)u} − 1)/((b − a)u), and its
// derivatives likewise (series where b − a is near 0); the I_i and their
// gradients ∂I_i/∂g_j (a lower-triangular table) once per evaluation, then
// each time's value and gradient from its segment.
#pragma once

#include <vector>

namespace welltest::app {

// Where an elapsed time lies on the nodes: in segment `segment`
// (z_segment ≤ ln t < z_segment+1) a fraction u along; −1 before the first
// node (u = t / t_0); N − 1 after the last (u = ln t − z_{N−1}).
struct NodePosition {
    int segment = -1;
    double u = 0.0;
};

// The position of elapsed time t > 0 (h) on nodes z (ln h, increasing).
NodePosition locate(const std::vector<double>& z, double t);

class UnitResponse {
public:
    // z: the nodes (ln h), g: the N values of ln(dΔp_u/d ln t), MPa per m³/d.
    UnitResponse(const std::vector<double>& z, const double* g);

    // Δp_u, MPa per m³/d.
    double value(const NodePosition& p) const;
    // dΔp_u/d ln t = e^{g(z)}.
    double derivative(const NodePosition& p) const;
    // gradient[j] += scale · ∂Δp_u/∂g_j; returns Δp_u (one pass for both).
    double addGradient(const NodePosition& p, double scale, double* gradient) const;

private:
    const std::vector<double>& z_;
    const double* g_;
    std::vector<double> exp_;       // e^{g_i}
    std::vector<double> integral_;  // I_i
    std::vector<double> gradient_;  // ∂I_i/∂g_j, row i, j ≤ i, N × N
};

}  // namespace welltest::app
