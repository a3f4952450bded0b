// Triangles integrated in the polar coordinates of the nearest vertical well.
//
// Around a well of centre c the map w = ln(z − c) = (ξ, θ), ξ = ln ρ, is
// conformal, so for a triangle T whose vertices map to w₁, w₂, w₃ and whose
// shape functions φᵢ are linear in w,
//
//     ∫_T ∇φᵢ·∇φⱼ dA_z = A_w (bᵢbⱼ + cᵢcⱼ)          (b, c of the w-triangle)
//     ∫_T φᵢ φⱼ dA_z   = ∫_{T_w} φᵢ φⱼ e^{2ξ} dA_w  (the Jacobian ρ²)
//     ∫_edge φᵢ ds_z    = ∫ φᵢ e^{ξ} |dw|            (a wellbore edge: ½ r_w |Δθ| at each end)
//
// Radial flow, p = a + b ln ρ, is linear in w and is reproduced exactly; on
// the plain triangles it is interpolated with a relative error of about
// (h/ρ)²/12 in the conductance of every ring of elements. The wellbore edges
// are arcs, so the well's terms run over 2π r_w rather than the inscribed
// polygon.
//
// Steps: (1) per triangle, the nearest centre among the vertical wells
// (type 0) that flow in some period (around a shut-in observation well the
// field is another well's, smooth in x and y, and is left to the plain
// triangles); (2) the triangle is mapped when its longest edge is under a
// third of its nodes' least distance from that centre and its nodes lie
// within a third of the way to the nearest other well (so that no mapped
// triangle spans a sizeable angle and the seam between mapped and plain
// triangles, or between two wells' maps, lies where both are nearly affine);
// (3) its w-vertices (θ unwrapped about the first vertex), its conduction
// terms and its capacity terms, the latter by a seven-point degree-5 rule.
#pragma once

#include <array>
#include <vector>

namespace welltest {

struct EngineModel;

struct LogPolarElement {
    double area = 0.0;                // signed area in (ξ, θ)
    std::array<double, 9> conduction{};  // bᵢbⱼ + cᵢcⱼ of the w-triangle, row by row
    std::array<double, 9> capacity{};    // ∫ φᵢ φⱼ ρ² dA_w, row by row (sums to the area in z)
    std::array<std::array<double, 2>, 3> w{};  // the vertices (ξ, θ)
};

struct LogPolarElements {
    std::vector<int> indexOf;                // element e at e − 1: position in elements, or −1
    std::vector<LogPolarElement> elements;
    // Per mapped element, 9 at 9 · position: s_d ∫ φᵢφⱼ dA_z / η, the
    // capacity terms without 1/Δt (filled by the assembly's first step, so
    // that a step costs one product an entry).
    std::vector<double> capacityTerms;
};

// The mapped triangles of the model; none when it is anisotropic or has no
// vertical well.
LogPolarElements mapNearWellElements(const EngineModel& model);

// ∫ e^{ξ} |dw| along the straight w-segment between vertices i and j of the
// element: the length in z of the edge's image (an arc of r Δθ on a circle).
double mappedEdgeLength(const LogPolarElement& element, int i, int j);

}  // namespace welltest
