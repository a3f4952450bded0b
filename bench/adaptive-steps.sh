#!/usr/bin/env bash
# The run of every example model (examples/*.json, or the models given) on
# the schedule's steps and on steps chosen by their error
# (--time-steps schedule / adaptive), interleaved ROUNDS times (default 3),
# each run in a private /dev/shm. Prints per model the steps each took,
# factorisations and iterations of the fast solve, the median of the
# library's run time (summary.json, wallTimeSeconds.simulation) over the
# rounds, and the largest relative difference of the well pressures between
# the two (what the steps change, not noise).
#
#   bench/adaptive-steps.sh [BUILD_DIR] [MODEL ...]     (default build)
#   ROUNDS=5 bench/adaptive-steps.sh build examples/vertical-well.json
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
models=("$@")
[ ${#models[@]} -eq 0 ] && models=(examples/*.json)
rounds=${ROUNDS:-3}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
printf "| model | steps: schedule | steps: adaptive | factorisations / iterations: schedule | factorisations / iterations: adaptive | simulation (s): schedule | simulation (s): adaptive | largest relative change of a well pressure |\n"
printf "|---|---|---|---|---|---|---|---|\n"
for model in "${models[@]}"; do
    name=$(basename "$model" .json)
    for round in $(seq "$rounds"); do
        for steps in schedule adaptive; do
            unshare -m sh -c "mount -t tmpfs -o mode=1777 tmpfs /dev/shm && \
                '$build/welltest' run -q --no-plots --time-steps $steps '$model' -o '$out/$name-$steps-$round'" \
                >/dev/null 2>&1 || { echo "| $name | (run failed: $steps) |"; continue 2; }
        done
    done
    python3 - "$out" "$name" "$rounds" <<'PY'
import csv, json, statistics, sys
out, name, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
def run(v, r):
    s = json.load(open(f"{out}/{name}-{v}-{r}/summary.json"))
    with open(f"{out}/{name}-{v}-{r}/wells.csv") as f:
        rows = [x for x in csv.reader(f) if x and not x[0].startswith("#")]
    return s, [[float(x) for x in row[1:]] for row in rows[1:]]
def median(v):
    return statistics.median(run(v, r)[0]["wallTimeSeconds"]["simulation"] for r in range(1, rounds + 1))
(ss, vs), (sa, va) = run("schedule", 1), run("adaptive", 1)
diff = max((abs(a - b) / max(abs(b), 1e-12) for ra, rb in zip(va, vs) for a, b in zip(ra, rb)), default=0.0)
s, a = ss["solver"], sa["solver"]
print(f"| {name} | {s['steps']} | {a['steps']} ({a.get('timeSteps')}) | {s['factorisations']} / {s['iterations']} | "
      f"{a['factorisations']} / {a['iterations']} | {median('schedule'):.3f} | {median('adaptive'):.3f} | {diff:.2e} |")
PY
done
