#!/usr/bin/env bash
# Times one whole `welltest run` of bench/models/large-square-well.json
# (about 50000 nodes, 300 time nodes) on the fast solve and on the exact one,
# one after the other, each in a private /dev/shm so that nothing else's
# blocks are waited for. Needs root (for the mount namespace) and a Release
# build: BUILD_DIR=build-release BUILD_TYPE=Release scripts/build.sh.
#
#   bench/whole-run.sh [BUILD_DIR]     (default build-release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}
model=bench/models/large-square-well.json
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for solver in cholesky exact; do
    /usr/bin/time -f "$solver: %e s wall, %M kB peak" \
        unshare -m sh -c "mount -t tmpfs -o mode=1777 tmpfs /dev/shm && \
            $build/welltest run -q --solver $solver $model -o $out/$solver"
    grep -A3 '"solver"' "$out/$solver/summary.json" | tr -d '\n '; echo
    grep -A4 '"wallTimeSeconds"' "$out/$solver/summary.json" | tr -d '\n '; echo
done
# The well pressures of the two runs, side by side: largest relative difference.
python3 - "$out" <<'PY'
import csv, sys
def column(path):
    with open(path) as f:
        rows = list(csv.reader(f))
    return [float(r[1]) for r in rows[1:]]
a = column(sys.argv[1] + "/cholesky/wells.csv")
b = column(sys.argv[1] + "/exact/wells.csv")
print("time nodes: %d; largest relative difference of the well pressure: %.3g"
      % (len(a), max(abs(x - y) / abs(y) for x, y in zip(a, b))))
PY
