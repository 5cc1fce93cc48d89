#!/usr/bin/env bash
# Starts the real program as a person would: the settings dialog first, then
# Run (Return) or Cancel (Escape). Checks the log, the exit code and that the
# program ends on its own. Argument: the build directory.
set -uo pipefail
BUILD=$1
cd "$BUILD" || exit 1
export SDL_AUDIODRIVER=dummy
# The GL driver is unloaded before the leak check runs at exit, so its own
# allocations could no longer be told apart by library; the engine's and the
# runtime's leaks are checked by the unit tests and the runtime's demo run.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# start_and_answer KEY: starts ./tarsen, answers its dialog with KEY and waits
# for the program to end on its own; sets EXIT_CODE.
start_and_answer() {
  local key=$1
  rm -f log.txt
  ./tarsen >tarsen.out 2>&1 &
  local pid=$!
  local dialog
  dialog=$(timeout 60 xdotool search --sync --onlyvisible --classname '^tarsen-settings$' | head -n 1)
  if [ -z "$dialog" ]; then
    fail "$key: the settings dialog did not appear"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    EXIT_CODE=-1
    return
  fi
  xdotool windowfocus --sync "$dialog" key "$key"
  # The song runs 591 beats (4:13) before the last part ends; a loaded
  # machine draws it more slowly.
  if ! timeout 600 tail --pid="$pid" -f /dev/null; then
    fail "$key: the program did not end on its own"
    kill -TERM "$pid" 2>/dev/null
    sleep 5
    kill -KILL "$pid" 2>/dev/null
  fi
  wait "$pid"
  EXIT_CODE=$?
  cat tarsen.out
}

# expect_in_order LINE...: each line (exact, tabs included) occurs in log.txt
# after the one before it.
expect_in_order() {
  local from=1 line found
  for line in "$@"; do
    found=$(tail -n +"$from" log.txt | grep -n -x -F -m 1 -- "$line" | cut -d: -f1)
    if [ -z "$found" ]; then
      fail "log: '$line' missing (or out of order)"
      return
    fi
    from=$((from + found))
  done
}

# The program counts the online processors, whatever this shell's affinity
# or OMP_NUM_THREADS make nproc say.
THREADS=$(getconf _NPROCESSORS_ONLN)
[ "$THREADS" -lt 2 ] && THREADS=2

start_and_answer Return
[ "$EXIT_CODE" -eq 0 ] || fail "Run: exit code $EXIT_CODE"
expect_in_order "Create OpenGL context for version 3.3" \
  "[threads]" "	starting $THREADS threads" "[threads]" \
  "[initiate]" "	[content]" "	[unused]" \
  "[terminate]" "Application has quit"
grep -q "onInitiate failed" log.txt && fail "Run: start-up failed"
# Every part initiates, and playing through them records no failed assertion
# (logged as "file : function +line") and no OpenGL error.
grep -q "Unable to initiate" log.txt && fail "Run: $(grep -m 1 "Unable to initiate" log.txt)"
grep -q -E " : [A-Za-z_:~]+ \+[0-9]+$" log.txt && fail "Run: assertion or error: $(grep -m 1 -A 1 -E " : [A-Za-z_:~]+ \+[0-9]+$" log.txt)"
grep -q -E " : GL_(INVALID|OUT_OF_MEMORY|STACK|FRAMEBUFFER_INCOMPLETE)|UNKNOWN GL ERROR" log.txt &&
  fail "Run: OpenGL error: $(grep -m 1 -E " : GL_(INVALID|OUT_OF_MEMORY|STACK|FRAMEBUFFER_INCOMPLETE)|UNKNOWN GL ERROR" log.txt)"
grep -q "Assertion\|failed assertion\|GL_INVALID\|GL_OUT_OF_MEMORY" log.txt &&
  fail "Run: $(grep -m 1 "Assertion\|failed assertion\|GL_INVALID\|GL_OUT_OF_MEMORY" log.txt)"

start_and_answer Escape
[ "$EXIT_CODE" -eq 0 ] || fail "Cancel: exit code $EXIT_CODE"
[ -f log.txt ] || fail "Cancel: log.txt missing"
[ -s log.txt ] && fail "Cancel: log.txt is not empty: $(head -n 5 log.txt)"

if [ "$failures" -ne 0 ]; then
  echo "--- log.txt"
  cat log.txt
fi
[ "$failures" -eq 0 ] && echo "program run: all checks passed"
exit "$failures"
