#!/usr/bin/env bash
# Wall time of a five-parameter match (k, S, C, ω, λ) of a fissured
# reservoir by the analytical engine. The truth is examples/double-porosity.json
# (k 20 mD, S 0, C 0.001 m³/MPa, ω 0.2, λ 5e-8, pseudo-steady); its data are
# the analytical answer at 400 log-spaced times of the drawdown and build-up
# plus 0.0005 MPa of noise; the match starts k, S, C, ω and λ off (10 mD,
# 3, 0.003 m³/MPa, 0.06, 1.5e-7) and runs its forward runs one at a time.
#
#   bench/analytic-dp-match.sh [BUILD_DIR]     (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
welltest=$(realpath "${1:-build}/welltest")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import json, math, sys
work = sys.argv[1]
truth = json.load(open("examples/double-porosity.json"))
truth["description"] = "bench/analytic-dp-match.sh: the truth"
json.dump(truth, open(f"{work}/truth.json", "w"), indent=2)
with open(f"{work}/times.csv", "w") as out:
    out.write("time_h,pressure_MPa\n")
    for i in range(400):
        t = 10 ** (-3 + i * math.log10(4000 / 1e-3) / 399)
        out.write(f"{t:.6g},0\n")
start = json.loads(json.dumps(truth))
start["description"] = "bench/analytic-dp-match.sh: the start"
start["reservoir"]["permeability"] = 10.0
start["reservoir"]["doublePorosity"]["omega"] = 0.06
start["reservoir"]["doublePorosity"]["lambda"] = 1.5e-7
start["wells"][0]["skin"] = 3.0
start["wells"][0]["storage"] = 0.003
start["match"] = {"data": "gauge.csv", "startFromData": False, "parameters": [
    {"path": "/reservoir/permeability", "min": 1, "max": 1000},
    {"path": "/wells/0/skin", "min": -3, "max": 50},
    {"path": "/wells/0/storage", "min": 1e-4, "max": 1},
    {"path": "/reservoir/doublePorosity/omega", "min": 0.001, "max": 0.9},
    {"path": "/reservoir/doublePorosity/lambda", "min": 1e-10, "max": 1e-4}]}
json.dump(start, open(f"{work}/start.json", "w"), indent=2)
PY
"$welltest" -q overlay "$work/truth.json" --data "$work/times.csv" --engine analytic \
    -o "$work/truth"
python3 - "$work/truth/overlay-history.csv" "$work/gauge.csv" <<'PY'
import random, sys
rows = [line.split(",") for line in open(sys.argv[1]).read().split("\n")[1:] if line]
noise = random.Random(20270102)
with open(sys.argv[2], "w") as out:
    out.write("time_h,pressure_MPa\n")
    for time, _, model, _ in rows:
        out.write(f"{float(time):.6f},{float(model) + noise.gauss(0.0, 0.0005):.5f}\n")
PY
start=$(date +%s.%N)
"$welltest" -q match "$work/start.json" --engine analytic -j 1 -o "$work/match" || true
end=$(date +%s.%N)
python3 - "$work/match/match.json" "$start" "$end" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
print(f"wall {float(sys.argv[3]) - float(sys.argv[2]):.2f} s (match.json {r['wallTimeSeconds']:.2f} s), "
      f"{r['iterations']} iterations, {r['forwardRuns']} runs, RMS {r['misfit']['rmsMPa']:.5f} MPa, stop {r['stop']}")
for p in r["parameters"]:
    print(f"  {p['label']:>6} {p['value']:.6g}  95 % [{p['ci95'][0]:.6g}, {p['ci95'][1]:.6g}]")
PY
