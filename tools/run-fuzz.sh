#!/usr/bin/env bash
# Builds the fuzz targets of the file readers with clang and libFuzzer, and
# runs each for the given number of seconds.
#   tools/run-fuzz.sh SECONDS [TARGET...]
# Environment: FUZZ_BUILD_DIR (default build/fuzz), FUZZ_PARALLEL (targets run
# at once, default 1), CLANG_CXX / CLANG_CC (default clang++-14 / clang-14, else
# clang++ / clang). clang and its runtime (clang-14, libclang-rt-14-dev) are
# not among the packages tools/install-deps.sh installs: the normal build
# uses g++.
# The corpus grows in $FUZZ_BUILD_DIR/fuzz-corpus/<target>; findings land in
# $FUZZ_BUILD_DIR/fuzz-findings/<target>/, logs in fuzz-logs/. A finding, once
# fixed, goes minimised into tests/data/fuzz/<target>/ with its expected log
# line in tests/fuzz/fuzzregression_test.cpp.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS [TARGET...]" >&2
  exit 2
fi
SECONDS_PER_TARGET=$1
shift

pick() {
  for c in "$@"; do
    if command -v "$c" > /dev/null 2>&1; then echo "$c"; return 0; fi
  done
  return 1
}
CXX_BIN=${CLANG_CXX:-$(pick clang++-14 clang++ || true)}
CC_BIN=${CLANG_CC:-$(pick clang-14 clang || true)}
if [ -z "$CXX_BIN" ] || [ -z "$CC_BIN" ]; then
  echo "run-fuzz: clang is needed (for example: apt-get install clang-14 libclang-rt-14-dev)" >&2
  exit 1
fi

BUILD=${FUZZ_BUILD_DIR:-$ROOT/build/fuzz}
LAUNCHER=()
if command -v ccache > /dev/null 2>&1; then
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
CC=$CC_BIN CXX=$CXX_BIN cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON \
  -DQV_BUILD_BENCHMARKS=OFF "${LAUNCHER[@]}" > /dev/null
if ! grep -q '^QV_HAVE_LIBFUZZER:INTERNAL=1' "$BUILD/CMakeCache.txt"; then
  echo "run-fuzz: $CXX_BIN cannot build libFuzzer targets (is libclang-rt-14-dev installed?)" >&2
  exit 1
fi
cmake --build "$BUILD" -j "${FUZZ_BUILD_JOBS:-4}" --target fuzzers

FUZZ_BIN=$BUILD/tests/fuzz
SEEDS=$BUILD/fuzz-seeds
rm -rf "$SEEDS"
"$FUZZ_BIN/seedmaker" "$SEEDS"

TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then
  for f in "$FUZZ_BIN"/fuzz_*; do TARGETS+=("$(basename "$f" | sed 's/^fuzz_//')"); done
fi

export ASAN_OPTIONS="detect_leaks=1:detect_odr_violation=0"
export LSAN_OPTIONS="suppressions=$ROOT/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$ROOT/tools/ubsan.supp"
# The file readers get their input as a file: in memory it costs far less.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
LOGS=$BUILD/fuzz-logs
mkdir -p "$LOGS"

run_one() {
  local target=$1
  local corpus=$BUILD/fuzz-corpus/$target
  local findings=$BUILD/fuzz-findings/$target
  mkdir -p "$corpus" "$findings"
  local extra=()
  [ -d "$SEEDS/$target" ] && extra+=("$SEEDS/$target")
  [ -d "$ROOT/tests/data/fuzz/$target" ] && extra+=("$ROOT/tests/data/fuzz/$target")
  # Runs per process; 0: one process for the whole time.
  local chunk=0
  case $target in
    png) extra+=("$ROOT/tests/data/pngsuite") ;;
    jpeg) extra+=("$ROOT/tests/data/jpeg") ;;
    # The system's Vorbis decoder leaks a little on some broken streams (the
    # leak is suppressed, it is not ours); in one process it adds up to the
    # memory limit after about a million runs. Fresh processes that go on
    # from the grown corpus keep it small.
    song) chunk=400000 ;;
  esac
  # Each process in its own folder: the readers' scratch files and any
  # log.txt stay apart.
  local work=$BUILD/fuzz-work/$target
  mkdir -p "$work"
  local started=$SECONDS
  local left=$SECONDS_PER_TARGET
  local status=0
  local runs=()
  [ "$chunk" -gt 0 ] && runs=(-runs="$chunk")
  : > "$LOGS/$target.log"
  while [ "$left" -gt 0 ]; do
    (cd "$work" && "$FUZZ_BIN/fuzz_$target" "$corpus" "${extra[@]}" "${runs[@]}" \
      -max_total_time="$left" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/" >> "$LOGS/$target.log" 2>&1)
    status=$?
    [ "$status" -ne 0 ] || [ "$chunk" -eq 0 ] && break
    left=$((SECONDS_PER_TARGET - (SECONDS - started)))
  done
  local last
  last=$(grep -E '^#[0-9]+' "$LOGS/$target.log" | tail -1 || true)
  local total
  total=$(awk '/^stat::number_of_executed_units/ { n += $2 } END { print n + 0 }' "$LOGS/$target.log")
  last="runs $total; last: $last"
  local found
  found=$(find "$findings" -type f | wc -l)
  printf '%-12s status %-3s findings %-3s %s\n' "$target" "$status" "$found" "$last"
  return 0
}
export -f run_one
export BUILD ROOT SEEDS LOGS FUZZ_BIN SECONDS_PER_TARGET

printf '%s\n' "${TARGETS[@]}" | xargs -P "${FUZZ_PARALLEL:-1}" -I{} bash -c 'run_one "$@"' _ {}
