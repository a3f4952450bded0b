#!/usr/bin/env bash
# The shared library exports its entries, unmangled, and nothing else, and
# does not depend on MPI.
set -euo pipefail
actual=$(nm -D --defined-only "$1" | awk '{print $3}' | sort | tr '\n' ' ')
expected="logLogPre singlePhaseGasSolverNgmesh singlePhaseGasSolverNgmeshWithOptions singlePhaseSolverNgmesh singlePhaseSolverNgmeshWithOptions "
if [ "$actual" != "$expected" ]; then
  echo "exported: $actual"
  echo "expected: $expected"
  exit 1
fi
# MPI is the program's (its studies), never the library's.
if readelf -d "$1" | grep -q 'NEEDED.*libmpi'; then
  echo "the library depends on MPI"
  exit 1
fi
