#!/usr/bin/env bash
# The default run of every example model (examples/*.json) on this build's
# defaults and, in the same script run, with the settings the program had
# before the exact constants and the log-polar elements
# (schedule.unitConstants "stored", mesh.nearWellElements "linear"),
# alternating, each in a private /dev/shm. Prints the wall time of both, the
# library's run time, and the largest relative difference of the well
# pressures between the two (the accuracy change, not noise).
#
#   bench/accuracy-runs.sh [BUILD_DIR]     (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=$(mktemp -d)
trap 'rm -rf "$out"; rm -f examples/.accuracy-before-*.json' EXIT
printf "| example | nodes | before: whole run (s) | now: whole run (s) | before: simulation (s) | now: simulation (s) | largest relative change of a well pressure |\n"
printf "|---|---|---|---|---|---|---|\n"
for model in examples/*.json; do
    name=$(basename "$model" .json)
    before=examples/.accuracy-before-$name.json
    python3 - "$model" "$before" <<'PY'
import json, sys
m = json.load(open(sys.argv[1]))
m.setdefault("schedule", {})["unitConstants"] = "stored"
m.setdefault("mesh", {})["nearWellElements"] = "linear"
json.dump(m, open(sys.argv[2], "w"), indent=1)
PY
    for variant in before now; do
        file=$model; [ $variant = before ] && file=$before
        start=$(date +%s.%N)
        unshare -m sh -c "mount -t tmpfs -o mode=1777 tmpfs /dev/shm && \
            '$build/welltest' run -q --no-plots '$file' -o '$out/$name-$variant'" >/dev/null
        end=$(date +%s.%N)
        python3 -c "print($end - $start)" > "$out/$name-$variant.wall"
    done
    python3 - "$out" "$name" <<'PY'
import csv, json, sys
out, name = sys.argv[1], sys.argv[2]
def run(v):
    s = json.load(open(f"{out}/{name}-{v}/summary.json"))
    with open(f"{out}/{name}-{v}/wells.csv") as f:
        rows = [r for r in csv.reader(f) if r and not r[0].startswith("#")]
    values = [[float(x) for x in r[1:]] for r in rows[1:]]
    wall = float(open(f"{out}/{name}-{v}.wall").read())
    return s, values, wall
def find(d, key):
    if isinstance(d, dict):
        for k, v in d.items():
            if k == key: return v
            r = find(v, key)
            if r is not None: return r
    if isinstance(d, list):
        for v in d:
            r = find(v, key)
            if r is not None: return r
    return None
(sb, vb, wb), (sn, vn, wn) = run("before"), run("now")
diff = max((abs(a - b) / max(abs(b), 1e-12) for ra, rb in zip(vb, vn) for a, b in zip(ra, rb)), default=0.0)
lib = lambda s: s["wallTimeSeconds"]["simulation"]
print(f"| {name} | {find(sn.get('mesh', {}), 'nodes')} | {wb:.2f} | {wn:.2f} | {lib(sb):.2f} | {lib(sn):.2f} | {diff:.2e} |")
PY
done
