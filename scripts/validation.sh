#!/usr/bin/env bash
# Writes docs/validation.md: the standard cases on the program's default
# settings and on backward Euler against the analytical solutions, from the
# build in build/ (or $BUILD_DIR). Runs in a private /dev/shm so that it
# never waits on other simulations.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
cmake --build "$BUILD_DIR" -j"${JOBS:-6}" --target welltest_validation >/dev/null
table=$(mktemp)
trap 'rm -f "$table"' EXIT
unshare -m sh -c "mount -t tmpfs -o mode=1777 tmpfs /dev/shm && '$BUILD_DIR/tests/welltest_validation'" >"$table"
{
  echo "# Validation"
  echo
  echo "Written by \`scripts/validation.sh\` from \`tests/validation/Validation.cpp\`; do not edit by hand."
  echo
  echo "Each standard case (\`tests/validation/ValidationCases.cpp\`) is run through the whole program (model file,"
  echo "geometry, Netgen mesh, library run, log-log output) on the default settings and again with"
  echo "\`schedule.timeScheme\` = \`backward-euler\`, and compared with its analytical solution from"
  echo "\`tests/support/AnalyticalSolutions\` (Stehfest inversion of the cylindrical source with storage and skin"
  echo "and of the bounded circles, line source and its image for the fault and the observation well, the"
  echo "infinite-conductivity fracture solved as a line of sources at one pressure, the finite-conductivity ones as the"
  echo "analytical engine's solved fracture (Cinco-Ley, Samaniego & Dominguez, 64 segments a wing), the radial-flow plateau for"
  echo "the multi-fractured well; for the fissured reservoirs the cylindrical source with storage and skin in"
  echo "s f(s), f of Warren–Root pseudo-steady flow or of transient flow from slabs or into spheres, ω = 0.05,"
  echo "λ = 5·10⁻⁷, C = 0.02 m³/MPa, the valley's minimum near 6 h; for changing storage the same with"
  echo "C (s² p̄_φ) added to the wellbore's balance, C = 0.02 m³/MPa, C_φ = 0.3 MPa, α = 0.02 h; for anisotropy,"
  echo "k_x/k_y = 9, the same solutions for the equivalent isotropic model in X = x/a, Y = y·a, a = 9^¼, where the"
  echo "wellbore is an ellipse of semi-axes r_w/a and r_w·a that flows as a circle of their mean, r_w (a + 1/a)/2, and"
  echo "the fault at x = 100 m lies at X = 100/a). Figures are the worst relative errors in percent of Δp and of the derivative"
  echo "dΔp/d ln t (the program's reported one) in each window; reservoir k = 20 mD, h = 10 m, μ = 1 mPa·s,"
  echo "B = 1.2, φ = 0.15, c_t = 0.001 1/MPa, q = 50 m³/d for 100 h, first reported time 0.01 h. The"
  echo "observation well is compared from where its Δp exceeds 10⁻³ MPa, the multi-fractured well from 50 h"
  echo "(– : nothing compared). Derivative errors are relative to the larger of the reference derivative and the"
  echo "radial-flow plateau ½ · a q μ B / (k h). The default settings take 20 steps per decade, 50 with"
  echo "wellbore storage and 30 with several wells (with wellbore storage the time nodes at which the steps chosen by"
  echo "their error estimate report, docs/time-steps.md), the exact unit constants (a = 1.8664785, η = k / (281.45833 μ φ c_t);"
  echo "the references take the same) and log-polar triangles around the flowing vertical wells (docs/accuracy.md);"
  echo "\`tests/app/DefaultAccuracyTest.cpp\` holds them to the targets of each family. Run times are of one run each on"
  echo "a shared machine."
  echo
  echo "Machine: $(nproc) cores; $(date -u +%Y-%m-%d)."
  echo
  cat "$table"
  echo
  echo "## Faults as lines"
  echo
  echo "A barrier is meshed by default as a line of zero width whose mesh nodes are split, the triangles on each"
  echo "side using their own copies (docs/model-file.md, barriers): the sealing faults at 5, 20 and 100 m above,"
  echo "the lines running across the 3000 m circle, meet the image solution within 0.1 % in Δp and 0.15 % in the"
  echo "derivative from 0.01 h, the first reported time, the 5 m one included. The strip of the barrier's other"
  echo "form is half its width nearer the well: the 2 m strip 5 m from the well (\`--case \"sealing fault at 5 m\"\`"
  echo "with the barrier set to \`\"form\": \"strip\"\`) was 2.41 % high in Δp and 10.84 % in the derivative"
  echo "in 0.01–0.1 h, 6.68 % in 0.1–1 h and 1.52 % in 1–10 h; a 0.1 m strip across the circle does not mesh"
  echo "(Netgen gives up in the strip)."
  echo
  echo "A leaky fault (a line with a permeability multiplier) couples the two copies of each node through the"
  echo "fault's conductance (k_f / k)(ℓ / w). Against the solution of a partially communicating fault of zero"
  echo "width (the reflected Fourier modes R = μ / (μ + 2 k_f/(k w)), inverted by Stehfest;"
  echo "\`tests/app/FaultLineTest.cpp\`), a fault 20 m from the well with k_f = 0.01 k over w = 1 m (β = 0.8)"
  echo "is within 0.06 % in Δp and 0.59 % in the derivative from 0.1 h to 10 h, where a sealing fault's derivative"
  echo "differs from it by 53 %. On the split mesh with the couplings the fast solve equals the exact LU solve"
  echo "within 1e-10 (the same test file)."
  echo
  echo "## Anisotropy: the mesh in the isotropic frame"
  echo
  echo "An anisotropic model is meshed in the frame X = x/a, Y = y·a, a = (k_x/k_y)^¼, where the medium is isotropic"
  echo "(\`app/geometry/GeometryBuilder.h\`, MeshFrame): its Netgen text is written there, the refinement circles around"
  echo "the wells are circles there (ellipses of axes in the ratio √(k_x/k_y) in x, y), and the nodes are mapped back; the"
  echo "wellbore stays the circle of r_w in x, y (an ellipse of semi-axes r_w/a, r_w·a in the frame, written as Netgen's"
  echo "rational quarter arcs, which the map keeps exact), and the damaged ring of a positive skin is, in the frame, the"
  echo "ellipse confocal with the wellbore's (an isobar of its steady flow) of twice its equivalent radius (a + 1/a) r_w/2,"
  echo "so that its resistance is ln 2 as for the circles of an isotropic model (as circles of 2 r_w in x, y, similar"
  echo "ellipses in the frame, it gave another skin: S = 3 came out 10 % off). Isotropic models mesh exactly as before"
  echo "(their geometry text is byte for byte the same). Measured by hand on the cases above (worst in any decade from"
  echo "0.01 h, Δp / derivative, %; nodes), the mesh of x, y as it was against the mesh in the frame:"
  echo
  echo "| case | mesh of x, y: nodes | Δp / derivative | mesh in the frame: nodes | Δp / derivative |"
  echo "|---|---|---|---|---|"
  echo "| anisotropy k_x/k_y = 9 | 4949 | 1.02 / 1.17 | 4764 | 0.26 / 0.30 |"
  echo "| anisotropy k_x/k_y = 9, storage and skin S = 3 | 5296 | 10.16 / 18.42 | 5372 | 0.19 / 0.64 |"
  echo "| anisotropy k_x/k_y = 9, sealing fault at x = 100 m | 4256 | 0.93 / 1.21 | 3961 | 0.25 / 0.31 |"
  echo
  echo "The isotropic models of the same wells take 4949 nodes (S = 3: 5296). What is left, about −0.25 % at every"
  echo "time, is the linear triangles' interpolation of ln ρ (docs/accuracy.md): the log-polar triangles serve"
  echo "isotropic media only, and a map for the frame (and for its elliptical wellbore) is not built yet."
  echo
  echo "## Rate-dependent skin over a multi-rate test"
  echo
  echo "Not a row of the table: the analytical reference is the analytical engine's own time-domain superposition"
  echo "on the sand-face rate (\`app/analytical/NonDarcySuperposition.h\`), since a skin that grows with the rate makes"
  echo "the problem nonlinear in the rate and the flow periods no longer superpose in Laplace space. The model:"
  echo "the reservoir above, a vertical well with S = 2, C = 0.05 m³/MPa and D = 0.01 d/m³ (S′ = 2.5 to 4) producing"
  echo "50, 100, 150 and 200 m³/d for 6 h each, then shut in for 24 h, in a closed circle of 3000 m"
  echo "(\`examples/non-darcy-skin.json\` is the same test). Measured on the default settings (4949 nodes, about 4 s):"
  echo
  echo "| what | compared | worst error |"
  echo "|---|---|---|"
  echo "| Δp of the four rates, from 0.01 h into each | every time node | 0.12 % |"
  echo "| build-up Δp, 0.01–12 h | 151 log-log records | 0.06 % |"
  echo "| build-up derivative, 0.01–12 h | 151 log-log records | 0.21 % |"
  echo
  echo "The turbulent drop deepens the drawdown by up to 22.8 % over the same test with D = 0."
  echo "\`tests/app/NonDarcySkinTest.cpp\` holds them to 0.5 % and 1.5 %; with D = 0 both engines give, to the last bit,"
  echo "what they give without the field. The fast solve equals the exact one within 10⁻¹⁰ on a small mesh in both"
  echo "time schemes (1.3·10⁻¹¹ measured), and a gas well's drop is a D q² in pseudo-pressure within 1 % (\`tests/unit/RateDependentSkinTest.cpp\`)."
  echo
  echo "## Fractured wells: the well on its fracture"
  echo
  echo "A fractured well is meshed as its fracture through the well centre, the well the fracture's node there"
  echo "(\`app/geometry/Fractures.cpp\`). A wellbore circle of r_w = 0.1 m, as it was meshed before, took the first r_w of"
  echo "each wing, and with it their resistance to the well's whole flow. Measured by hand against the analytical engine"
  echo "(\`welltest run --engine analytic\`; x_f = 50 m, the reservoir above in a closed square of 6000 m, 20 steps a decade),"
  echo "Δp / derivative, % (signed at the times, worst of the first decade last). The engine's 32 segments a wing put its"
  echo "own F_CD = 2 0.28 % high at 0.01 h, 0.13 % at 0.1 h, 0.07 % at 1 h (F_CD = 10: 0.05 %, 10⁴: 0.02 %, against 128"
  echo "segments and their extrapolation): against the converged fracture the well on the fracture is 0.14 % low at"
  echo "0.01 h for F_CD = 2 (the wellbore circle 0.92 %; the main table's rows use 64 segments); this table is against the engine as it ran then (its segments graded towards the tip only; graded towards both ends since, the 32 segments are within 0.045 % of the converged fracture):"
  echo
  echo "| F_CD | mesh | nodes | 0.01 h | 0.1 h | 1 h | 10 h | 100 h | worst 0.01–0.1 h |"
  echo "|---|---|---|---|---|---|---|---|---|"
  echo "| 2 | wellbore circle | 5187 | −1.20 / +0.22 | −0.63 / −0.08 | −0.44 / −0.23 | −0.33 / −0.21 | −0.30 / −0.26 | 1.20 / 0.25 |"
  echo "| 2 | well on the fracture | 4731 | −0.42 / +0.37 | −0.17 / −0.06 | −0.18 / −0.23 | −0.19 / −0.22 | −0.21 / −0.27 | 0.42 / 0.37 |"
  echo "| 10 | wellbore circle | 5187 | −0.56 / +0.05 | −0.29 / −0.17 | −0.28 / −0.27 | −0.25 / −0.22 | −0.25 / −0.26 | 0.56 / 0.15 |"
  echo "| 10 | well on the fracture | 4731 | −0.19 / +0.10 | −0.11 / −0.17 | −0.19 / −0.27 | −0.21 / −0.23 | −0.22 / −0.27 | 0.19 / 0.15 |"
  echo "| 10⁴ | wellbore circle | 5187 | −0.42 / −0.04 | −0.19 / −0.20 | −0.26 / −0.30 | −0.25 / −0.22 | −0.25 / −0.26 | 0.42 / 0.18 |"
  echo "| 10⁴ | well on the fracture | 4731 | −0.40 / −0.02 | −0.19 / −0.20 | −0.25 / −0.29 | −0.25 / −0.23 | −0.25 / −0.27 | 0.40 / 0.18 |"
  echo
  echo "What is left at 0.01 h, 0.4 % for F_CD = 10⁴, is the early linear flow on elements of x_f / 80 along the fracture:"
  echo "(\`mesh.fractureSize\`) x_f / 120 brings it to 0.27 % on 5639 nodes, x_f / 170 to 0.17 % on 7343. The main table's"
  echo "infinite-conductivity row hides half of it: its F_CD = 10⁴ carries π/(2 F_CD) of fracture resistance, 0.2 % of"
  echo "Δp at 0.01 h, that its reference (one pressure along the fracture) has not."
  echo "\`tests/app/FractureAtTheWellTest.cpp\` holds F_CD = 2 and 10 to 0.3 % of Δp from 0.01 h, 10⁴ to 0.5 % in the"
  echo "first decade and 0.3 % after it, all to 1 % of the derivative. Whole runs side by side (\`farm-bench --vs\`, 9 pairs each, meshing included, no mesh"
  echo "cache): \`examples/fractured-well.json\` takes 0.90 of its time before (median of the pairs' ratios; cpu 1.04 s against 1.15 s),"
  echo "the F_CD = 2 case above 0.91."
  echo
  echo "## A gas well at 20 % drawdown"
  echo
  echo "The sour gas of \`tests/support/GasCompositions.h\` at 90 °C, the reservoir above at 30 MPa, 750 000 m³/d for 100 h"
  echo "(the well at 24.1 MPa at the end) in the 3000 m circle, on the default settings (\`tests/app/GasAccuracyTest.cpp\`)."
  echo "The reference is the cylindrical source in pseudo-pressure m(p) = 2∫p/(μZ)dp and pseudo-time"
  echo "t_a = ∫(μ c_t)_i/(μ c_t)(p̄) dt of the average pressure p̄, which is t within 0.03 % here (3·10⁶ m³ drawn of"
  echo "10¹⁰ in place): the run is within 0.07 % of Δm and 0.06 % of the derivative from 0.01 h, as at 1 % drawdown."
  echo "The engine is linear in m (μ c_t of p_i), so that reference is its own equation. Against the radial flow with"
  echo "μ c_t following the pressure (Al-Hussainy, Ramey & Crawford: finite volumes in ln r, 400 cells, 200 steps a"
  echo "decade, \`tests/support/RealGasRadialFlow.h\`; with μ c_t frozen it meets the cylindrical source within 0.04 %):"
  echo
  echo "| Δm, % | 0.01 h | 0.1 h | 1 h | 10 h | 100 h |"
  echo "|---|---|---|---|---|---|"
  echo "| the run against the radial flow with μ c_t(p) | +0.35 | +0.29 | +0.24 | +0.21 | +0.19 |"
  echo "| the cylindrical source in (m, t_a) against it | +0.28 | +0.22 | +0.18 | +0.15 | +0.13 |"
  echo
  echo "The derivative is within 0.1 % of it throughout; the pseudo-time of the well's own pressure (t_a,w) is not the"
  echo "time of this flow (the run departs from the source in (m, t_a,w) by 1.4 %). The engine misses the real-gas"
  echo "physics by 0.35 % of Δm at 0.01 h, under 0.3 % from 0.1 h."
} > docs/validation.md
echo "wrote docs/validation.md"
