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

# start_and_answer KEY [PROGRAM]: starts ./tarsen (or PROGRAM), answers its
# dialog with KEY and waits for the program to end on its own; sets EXIT_CODE.
start_and_answer() {
  local key=$1 program=${2:-./tarsen}
  rm -f log.txt
  "$program" >tarsen.out 2>&1 &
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
  if ! timeout 300 tail --pid="$pid" -f /dev/null; then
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
# expect_clean_log WHAT: no assertion ("file : function +line") and no
# OpenGL error (" : GL_...") was written to log.txt.
expect_clean_log() {
  local records
  records=$(grep -E ' : .+ \+[0-9]+$| : GL_' log.txt | head -n 5)
  [ -n "$records" ] && fail "$1: assertion or OpenGL error in the log: $records"
}
expect_clean_log Run

# TheSentinel (beats 292 to 360): the song started at its first beat, from a
# copy of the data set whose content list says so; the program plays the
# part to its end and quits.
HERE=$PWD
SENTINEL_DIR=$(mktemp -d)
mkdir -p "$SENTINEL_DIR/data"
for entry in data/*; do
  [ "$(basename "$entry")" = demo.xml ] || ln -s "$PWD/$entry" "$SENTINEL_DIR/data/"
done
sed 's|<song file="song.ogg" bpm="140"/>|<song file="song.ogg" bpm="140" start="292"/>|' data/demo.xml \
  >"$SENTINEL_DIR/data/demo.xml"
grep -q 'start="292"' "$SENTINEL_DIR/data/demo.xml" || fail "TheSentinel: the song's entry was not found"
pushd "$SENTINEL_DIR" >/dev/null || exit 1
STARTED=$SECONDS
start_and_answer Return "$HERE/tarsen"
[ "$EXIT_CODE" -eq 0 ] || fail "TheSentinel: exit code $EXIT_CODE"
# 68 beats at 140 a minute: about 29 seconds of song.
[ $((SECONDS - STARTED)) -ge 25 ] || fail "TheSentinel: over after $((SECONDS - STARTED)) s, before the part's end"
expect_in_order "[initiate]" "	[content]" "	[unused]" "[terminate]" "Application has quit"
grep -q "Unable to initiate" log.txt && fail "TheSentinel: $(grep "Unable to initiate" log.txt)"
expect_clean_log TheSentinel
cp log.txt "$HERE/thesentinel-log.txt"
popd >/dev/null || exit 1
rm -rf "$SENTINEL_DIR"

# TheGun (beats 360 to 438) the same way: the song started at its first
# beat; it initiates, plays to its end and quits with a clean log.
GUN_DIR=$(mktemp -d)
mkdir -p "$GUN_DIR/data"
for entry in data/*; do
  [ "$(basename "$entry")" = demo.xml ] || ln -s "$PWD/$entry" "$GUN_DIR/data/"
done
sed 's|<song file="song.ogg" bpm="140"/>|<song file="song.ogg" bpm="140" start="360"/>|' data/demo.xml \
  >"$GUN_DIR/data/demo.xml"
grep -q 'start="360"' "$GUN_DIR/data/demo.xml" || fail "TheGun: the song's entry was not found"
pushd "$GUN_DIR" >/dev/null || exit 1
STARTED=$SECONDS
start_and_answer Return "$HERE/tarsen"
[ "$EXIT_CODE" -eq 0 ] || fail "TheGun: exit code $EXIT_CODE"
# 78 beats at 140 a minute: about 33 seconds of song.
[ $((SECONDS - STARTED)) -ge 29 ] || fail "TheGun: over after $((SECONDS - STARTED)) s, before the part's end"
expect_in_order "[initiate]" "	[content]" "	[unused]" "[terminate]" "Application has quit"
grep -q "Unable to initiate" log.txt && fail "TheGun: $(grep "Unable to initiate" log.txt)"
expect_clean_log TheGun
cp log.txt "$HERE/thegun-log.txt"
popd >/dev/null || exit 1
rm -rf "$GUN_DIR"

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
