#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ (or $BUILD_DIR)
# and runs each for the given number of seconds (default 60), seeded with
# examples/ and tests/fuzz/seeds/ (inputs up to 16 kB); the corpora grow in build-fuzz/corpus/
# from run to run. Exits non-zero when a target crashes (the input is kept
# as build-fuzz/crash-*).
#
#   scripts/fuzz.sh            # one minute per target
#   scripts/fuzz.sh 3600 4     # an hour per target, 4 jobs each
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${1:-60}
JOBS=${2:-1}
BUILD_DIR=${BUILD_DIR:-build-fuzz}

# A tree already configured with the fuzzers (CI's sanitizer build) is used
# as it is; anything else is configured for them.
if ! grep -qs '^WELLTEST_BUILD_FUZZERS:BOOL=ON' "$BUILD_DIR/CMakeCache.txt"; then
  CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DWELLTEST_BUILD_FUZZERS=ON -DWELLTEST_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$BUILD_DIR" -j"${BUILD_JOBS:-$(scripts/cpus.sh)}" --target fuzz-model-file fuzz-gauge-file

run() {
  local target=$1 seeds=$2 dict=${3:-}
  local corpus="$BUILD_DIR/corpus/$target"
  # Several jobs run as separate processes, each logging to fuzz-N.log.
  local parallel=""
  if [ "$JOBS" -gt 1 ]; then parallel="-fork=$JOBS"; fi
  mkdir -p "$corpus"
  cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
  echo "fuzz: $target for ${SECONDS_PER_TARGET} s"
  # -timeout: an input that takes more than 10 s counts as a hang.
  (cd "$BUILD_DIR" && "./tests/fuzz/$target" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048 \
    -max_len=16384 -print_final_stats=1 ${dict:+-dict="$dict"} $parallel "corpus/$target") \
    > "$BUILD_DIR/$target.log" 2>&1 || true
  # Executions so far: the final statistics of one process, or the last
  # status line of several.
  grep -E "^stat::number_of_executed_units|^#[0-9]+: " "$BUILD_DIR/$target.log" | tail -1
  grep -E "==[0-9]+==ERROR|SUMMARY: |Test unit written|crash-[0-9a-f]+" "$BUILD_DIR/$target.log" | head -5 || true
  if grep -qE "==[0-9]+==ERROR|deadly signal|Test unit written|oom/timeout/crash: [0-9]*[1-9]" "$BUILD_DIR/$target.log"; then
    echo "fuzz: $target crashed; see $BUILD_DIR/$target.log" >&2
    return 1
  fi
}

status=0
run fuzz-model-file examples "$PWD/tests/fuzz/model-file.dict" || status=1
run fuzz-gauge-file tests/fuzz/seeds/gauge || status=1
exit $status
