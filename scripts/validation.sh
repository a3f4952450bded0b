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
  echo "Each standard case is run through the whole program (model file, geometry, Netgen mesh, library run,"
  echo "log-log output) on the default settings and again with \`schedule.timeScheme\` = \`backward-euler\`,"
  echo "and compared with its analytical solution from \`tests/support/AnalyticalSolutions\` (Stehfest"
  echo "inversion of the cylindrical source with storage and skin and of the bounded circles, line source and"
  echo "its image for the fault and the observation well, the uniform-flux fracture at x_D = 0.732 for the"
  echo "infinite-conductivity fracture). Figures are the worst relative errors in percent of Δp and of the"
  echo "derivative dΔp/d ln t (the program's reported one) in each window; reservoir k = 20 mD, h = 10 m,"
  echo "μ = 1 mPa·s, B = 1.2, φ = 0.15, c_t = 0.001 1/MPa, q = 50 m³/d for 100 h, first reported time 0.01 h."
  echo "The observation well is compared from where its Δp exceeds 10⁻³ MPa. Derivative errors are relative"
  echo "to the larger of the reference derivative and the radial-flow plateau ½ · 1.866 q μ B / (k h)."
  echo
  echo "Machine: $(nproc) cores; $(date -u +%Y-%m-%d)."
  echo
  cat "$table"
} > docs/validation.md
echo "wrote docs/validation.md"
