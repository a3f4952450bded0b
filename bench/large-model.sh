#!/usr/bin/env bash
# Runs bench/models/square-500k.json (a 2000 m square with a well, 200 time
# nodes) at its own mesh, about 480 000 nodes, and at coarser far sizes of
# the same model (about 8 000 and 50 000 nodes, the sizes of the project's
# other benchmarks), one after the other in one go; the 50 000-node one also
# with --vtk, which keeps the field of every reported time node (every run
# held the field of every time node before). Reports per run: nodes, time
# nodes, meshing and simulation wall time, the cost of one time step (and
# per node), iterations and factorisations of the fast solve, and the peak
# resident memory of the whole process (/usr/bin/time). The mesh cache is
# off, plots are off (--no-plots), blocks are private (--private-blocks).
# Takes two to three minutes; not part of the tests.
#
#   bench/large-model.sh [BUILD_DIR]     (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
model=$PWD/bench/models/square-500k.json
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "machine: $(nproc) cores; $(uptime)"
echo "BLAS: $(readlink -f /etc/alternatives/libblas.so.3-x86_64-linux-gnu 2>/dev/null || echo unknown)"
for case in "30.8 8k" "9.75 50k" "9.75 50k-vtk" "3.05 500k"; do
    set -- $case
    python3 - "$model" "$1" "$out/$2.json" <<'PY'
import json, sys
m = json.load(open(sys.argv[1]))
m["mesh"]["farSize"] = float(sys.argv[2])
json.dump(m, open(sys.argv[3], "w"))
PY
    extra=""
    [[ $2 == *vtk ]] && extra="--vtk"
    WELLTEST_MESH_CACHE=off /usr/bin/time -f "%M" -o "$out/$2.rss" \
        "$build/welltest" run -q --private-blocks --no-plots $extra "$out/$2.json" -o "$out/$2"
done
python3 - "$out" <<'PY'
import json, sys
out = sys.argv[1]
print("%-8s %8s %6s %9s %9s %10s %12s %8s %6s %9s" % ("run", "nodes", "times", "mesh s", "sim s", "ms/step",
      "us/step/node", "it/step", "fact", "peak MiB"))
rows = {}
for name in ("8k", "50k", "50k-vtk", "500k"):
    s = json.load(open("%s/%s/summary.json" % (out, name)))
    rss = int(open("%s/%s.rss" % (out, name)).read().split()[-1]) / 1024.0
    steps = s["solver"]["steps"]
    nodes = s["mesh"]["nodes"]
    sim = s["wallTimeSeconds"]["simulation"]
    per = 1000.0 * sim / steps
    rows[name] = s
    print("%-8s %8d %6d %9.2f %9.2f %10.2f %12.1f %8.2f %6d %9.0f" % (name, nodes, steps + 1,
          s["wallTimeSeconds"]["meshing"], sim, per, 1e6 * sim / steps / nodes, s["solver"]["iterations"] / steps,
          s["solver"]["factorisations"], rss))
print("BLAS as the library names it: " + rows["500k"]["solver"]["blas"])
big = rows["500k"]
held = big["mesh"]["nodes"] * (big["solver"]["steps"] + 1) * 8 / 1e6
print("every field of the 500k run, which runs held to their end before: %.0f MB more" % held)
# The well pressures of the 50k run with and without the fields kept: the same to the last bit.
def column(name):
    import csv
    with open("%s/%s/wells.csv" % (out, name)) as f:
        return [r[1] for r in list(csv.reader(f))[1:]]
print("50k wells.csv with and without --vtk identical: %s" % (column("50k") == column("50k-vtk")))
PY
