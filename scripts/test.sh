#!/usr/bin/env bash
# Installs what is missing, builds, and runs the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh -DWELLTEST_BUILD_BENCH=ON
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j"$(scripts/cpus.sh)" || {
  status=$?
  python3 scripts/test-failures.py "${BUILD_DIR:-build}"
  exit "$status"
}
