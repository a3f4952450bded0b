#!/usr/bin/env bash
# The shared library exports its entries, unmangled, and nothing else.
set -euo pipefail
actual=$(nm -D --defined-only "$1" | awk '{print $3}' | sort | tr '\n' ' ')
expected="logLogPre singlePhaseGasSolverNgmesh singlePhaseGasSolverNgmeshWithOptions singlePhaseSolverNgmesh singlePhaseSolverNgmeshWithOptions "
if [ "$actual" != "$expected" ]; then
  echo "exported: $actual"
  echo "expected: $expected"
  exit 1
fi
