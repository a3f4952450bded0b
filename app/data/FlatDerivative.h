// The radial-flow plateau of a Bourdet derivative, found on log axes in
// data with gauge noise, digitising steps and a derivative still falling
// from the storage hump:
//
//   y = log10 Δp′,  x = log10 Δt;  over a window [x_a, x_b]:
//   y ≈ ȳ + β (x − x̄)  (least squares),  flat when
//     |β| (x_b − x_a) ≤ τ   and   rms(y − ȳ − β (x − x̄)) ≤ τ,
//   τ = max(log10(1 + band), 2 σ),
//   σ = 1.4826 · median |y_i − (y_{i−1} + y_{i+1}) / 2| / √1.5,
//
// σ being the derivative's own point-to-point scatter (the median of the
// second differences, so that a few digitising steps do not set it).
//
// Steps: estimate σ; for each first point, grow the window while its
// least-squares line stays flat (running sums, so the search is O(n²) in
// the worst case and O(n) on a smooth plateau); keep the widest window of
// at least half a decade and five points, the later of two equally wide;
// refuse a window the derivative falls out of (by more than τ over the 0.3
// decade after it, or leaves the data falling) when it rose into it (a
// hump top) or fell into it from above by as much (the hump's tail, still
// falling), and every window inside a refused one. When no half decade holds a
// plateau (sparse or short data), a window of a quarter decade and four
// points is accepted and said to be short.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace welltest::app {

struct FlatDerivative {
    std::optional<std::pair<std::size_t, std::size_t>> range;  // indices, both included; none: no plateau
    double level = 0.0;       // the window's mean derivative (the derivative's unit)
    double decades = 0.0;     // its span in log10 Δt
    double trend = 0.0;       // relative change of the derivative across it (least squares)
    double scatter = 0.0;     // σ, relative
    double tolerance = 0.0;   // τ, relative
    bool shortWindow = false; // under half a decade
    int humpTopsRefused = 0;  // flat windows refused on a hump top or its falling tail
    std::string reason;       // what was chosen and why, for the reader
};

FlatDerivative findFlatDerivative(const std::vector<double>& elapsed, const std::vector<double>& derivative,
                                  double band = 0.02);

}  // namespace welltest::app
