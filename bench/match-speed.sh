#!/usr/bin/env bash
# Forward runs and wall time of a three-parameter (k, S, C) and a
# four-parameter (k, S, C and a fault's distance) match, with 1 and with 8
# runs side by side (in worker processes, and with --in-threads in threads
# of the program), each in a private /dev/shm. The four-parameter match is
# examples/match/buildup.json on its gauge file (truth k 20 mD, S 4,
# C 0.05 m³/MPa, the fault at 80 m; start 10, 10, 0.1, 150 m). The
# three-parameter one is the same well without the fault, its data made
# here the way scripts/make-match-example.sh makes the example's (the
# model's pressures at the gauge's times plus 0.0005 MPa of noise), started
# from k 10 mD, S 12, C 0.1 m³/MPa. Needs root (for the mount namespace)
# and a Release build: BUILD_DIR=build-release BUILD_TYPE=Release scripts/build.sh.
#
#   bench/match-speed.sh [BUILD_DIR] [JOBS...]     (default build-release, 1 8)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}
shift || true
jobs=("$@")
[ ${#jobs[@]} -gt 0 ] || jobs=(1 8)
welltest=$(realpath "$build/welltest")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The three-parameter case: the truth, its data, the start.
python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
truth = json.load(open("examples/match/buildup-truth.json"))
del truth["barriers"]
truth["description"] = "bench/match-speed.sh: the example's well without its fault"
json.dump(truth, open(f"{work}/truth3.json", "w"), indent=2)
start = json.loads(json.dumps(truth))
start["reservoir"]["permeability"] = 10.0
start["wells"][0]["skin"] = 12.0
start["wells"][0]["storage"] = 0.1
start["match"] = {"data": "gauge3.csv", "startFromData": False, "parameters": [
    {"path": "/reservoir/permeability", "min": 1, "max": 1000},
    {"path": "/wells/0/skin", "min": -3, "max": 50},
    {"path": "/wells/0/storage", "min": 0.001, "max": 1}]}
json.dump(start, open(f"{work}/start3.json", "w"), indent=2)
with open(f"{work}/times.csv", "w") as out:
    for line in open("examples/match/buildup-gauge.csv"):
        if line[0].isdigit():
            out.write(line.split(",")[0] + ",0\n")
PY
unshare -m sh -c "mount -t tmpfs -o mode=1777 tmpfs /dev/shm && \
    '$welltest' -q overlay '$work/truth3.json' --data '$work/times.csv' -o '$work/truth3'"
python3 - "$work/truth3/overlay-history.csv" "$work/gauge3.csv" <<'PY'
import random, sys
rows = [line.split(",") for line in open(sys.argv[1]).read().split("\n")[1:] if line]
noise = random.Random(20261225)
with open(sys.argv[2], "w") as out:
    out.write("time_h,pressure_MPa\n")
    for time, _, model, _ in rows:
        out.write(f"{float(time):.6f},{float(model) + noise.gauss(0.0, 0.0005):.5f}\n")
PY

cp examples/match/buildup.json examples/match/buildup-gauge.csv "$work/"
printf '%-26s %-14s %6s %6s %9s %9s %8s  %s\n' match "side by side" iters runs meshings "wall (s)" "RMS MPa" stop
for model in start3 buildup; do
    for j in "${jobs[@]}"; do
        modes=(processes)
        [ "$j" -gt 1 ] && modes+=(threads)
        for mode in "${modes[@]}"; do
            flag=""
            [ "$mode" = threads ] && flag="--in-threads"
            unshare -m sh -c "mount -t tmpfs -o mode=1777 tmpfs /dev/shm && \
                '$welltest' -q match '$work/$model.json' -j $j $flag -o '$work/$model-$j-$mode'"
            python3 - "$work/$model-$j-$mode/match.json" "$model" "$j" "$mode" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
name = {"start3": "k, S, C", "buildup": "k, S, C, fault distance"}[sys.argv[2]]
side = sys.argv[3] + ("" if sys.argv[3] == "1" else " in " + sys.argv[4])
print(f"{name:<26} {side:<14} {r['iterations']:>6} {r['forwardRuns']:>6} {r['meshings']:>9} "
      f"{r['wallTimeSeconds']:>9.1f} {r['misfit']['rmsMPa']:>8.5f}  {r['stop']}")
PY
        done
    done
done
