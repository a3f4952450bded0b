#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: the default example
# (a vertical well with wellbore storage and skin, drawdown then build-up).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
"${BUILD_DIR:-build}"/welltest run examples/vertical-well.json -o out/vertical-well
echo "open out/vertical-well/loglog-W1.png (the log-log plot) and out/vertical-well/summary.json"
