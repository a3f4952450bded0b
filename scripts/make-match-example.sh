#!/usr/bin/env bash
# Makes examples/match/buildup-gauge.csv, the measured data of the match
# example: the pressure of examples/match/buildup-truth.json as welltest
# computes it, read at gauge times (every 10 s for the first hour of each
# flow period, then every 2 minutes) by `welltest overlay`, with Gaussian
# noise of 0.0005 MPa from a fixed seed. The truth has the time schedule of
# examples/match/buildup.json, so that a match can find it again exactly.
# Usage: scripts/make-match-example.sh [path/to/welltest]
set -euo pipefail
cd "$(dirname "$0")/.."
WELLTEST=${1:-build/welltest}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/times.csv" <<'PY'
import sys
starts, end = [0.0, 24.0], 72.0
times = [0.0]
for s, e in zip(starts, starts[1:] + [end]):
    x = s + 10 / 3600
    while x <= e + 1e-9:
        times.append(round(x, 6))
        x += 10 / 3600 if x - s < 1.0 else 2 / 60
with open(sys.argv[1], "w") as out:
    for x in times:
        out.write(f"{x:.6f},0\n")
PY
"$WELLTEST" -q overlay examples/match/buildup-truth.json --data "$work/times.csv" -o "$work/truth"
python3 - "$work/truth/overlay-history.csv" examples/match/buildup-gauge.csv <<'PY'
import random, sys
rows = [line.split(",") for line in open(sys.argv[1]).read().split("\n")[1:] if line]
noise = random.Random(20261224)
with open(sys.argv[2], "w") as out:
    out.write("# Made by scripts/make-match-example.sh from examples/match/buildup-truth.json, with noise 0.0005 MPa\n")
    out.write("time_h,pressure_MPa\n")
    for time, _, model, _ in rows:
        out.write(f"{float(time):.6f},{float(model) + noise.gauss(0.0, 0.0005):.5f}\n")
PY
echo "wrote examples/match/buildup-gauge.csv"
