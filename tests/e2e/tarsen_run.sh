#!/usr/bin/env bash
# Starts the real program as a person would: the settings dialog first, then
# Run or Cancel. One run plays the whole song at a small size chosen in the
# dialog and must end on its own; shorter runs end it with Escape while it
# loads, with Escape while it plays, and by closing its window.
# Argument: the build directory.
set -uo pipefail

# Parts that start during a whole run, in the order they start, each with the
# beat of its start.
EXPECTED_PARTS=(
  "Intro:0"
  "PrepareToFight:132"
  "TheSkies:244"
  "TheSentinel:292"
  "TheGun:360"
  "Overlay(overlayImages):424"
  "TheFight:438"
)
# The beat at which the last part stops: the demo ends there by itself.
LAST_BEAT=591
BPM=140
# A part's first frame may come this many beats after its start: the frame
# before it can take a second or more on a sanitizer build under load.
START_TOLERANCE_BEATS=8
# Seconds allowed for start-up (content list, parts) and for shutdown, on a
# sanitizer build with the software renderer.
LOADING_ALLOWANCE=300
SHUTDOWN_ALLOWANCE=60
# The size chosen in the dialog; the virtual screen offers only this mode.
WIDTH=640
HEIGHT=400

BUILD=$1
# The dialog lists the screen's modes, so the runs get a screen of their own
# whose one mode is the small size.
if [ "${TARSEN_RUN_SCREEN:-}" != "$WIDTH"x"$HEIGHT" ]; then
  exec env TARSEN_RUN_SCREEN="$WIDTH"x"$HEIGHT" \
    bash "$(dirname "$0")/../../tools/virtual-display.sh" "$WIDTH" "$HEIGHT" bash "$0" "$@"
fi
cd "$BUILD" || exit 1
CLOSE_WINDOW=$BUILD/tests/closewindow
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

now() { date +%s.%N; }
seconds_since() { awk -v s="$1" -v e="$(now)" 'BEGIN { printf "%.1f", e - s }'; }

# start_program: starts ./tarsen and waits for its dialog; sets PID and DIALOG.
start_program() {
  rm -f log.txt
  ./tarsen >tarsen.out 2>&1 &
  PID=$!
  DIALOG=$(timeout 60 xdotool search --sync --onlyvisible --classname '^tarsen-settings$' | head -n 1)
  if [ -z "$DIALOG" ]; then
    fail "the settings dialog did not appear"
    kill -KILL "$PID" 2>/dev/null
    wait "$PID" 2>/dev/null
    return 1
  fi
  xdotool windowfocus --sync "$DIALOG"
}

# choose_small_size: opens the resolution list and picks its one entry.
choose_small_size() {
  # The list's centre in the dialog (237,7 dialog units, 75 wide).
  xdotool mousemove --window "$DIALOG" 411 20 click 1
  sleep 0.5
  xdotool key Down Return
  sleep 0.3
}

# wait_for_window: waits for the demo's window; sets WINDOW.
wait_for_window() {
  # The dialog has a class of its own, so the program's class finds only its window.
  WINDOW=$(timeout 120 xdotool search --sync --onlyvisible --classname '^tarsen$' | head -n 1)
  [ -n "$WINDOW" ] || fail "$1: the demo's window did not appear"
}

# wait_for_end LIMIT WHAT: waits up to LIMIT seconds for the program to end on
# its own; sets EXIT_CODE.
wait_for_end() {
  local limit=$1 what=$2
  if ! timeout "$limit" tail --pid="$PID" -f /dev/null; then
    fail "$what: the program did not end within $limit s"
    kill -TERM "$PID" 2>/dev/null
    sleep 5
    kill -KILL "$PID" 2>/dev/null
  fi
  wait "$PID"
  EXIT_CODE=$?
  cat tarsen.out
  [ "$EXIT_CODE" -eq 0 ] || fail "$what: exit code $EXIT_CODE"
}

# wait_for_log TEXT LIMIT: waits until a log line starts with TEXT.
wait_for_log() {
  local text=$1 limit=$2 i
  for i in $(seq 1 $((limit * 4))); do
    grep -q -F -- "$text" log.txt 2>/dev/null && return 0
    kill -0 "$PID" 2>/dev/null || return 1
    sleep 0.25
  done
  return 1
}

# expect_in_order LINE...: each line (exact, tabs included) occurs in log.txt
# after the one before it.
expect_in_order() {
  local what=$1 from=1 line found
  shift
  for line in "$@"; do
    found=$(tail -n +"$from" log.txt | grep -n -x -F -m 1 -- "$line" | cut -d: -f1)
    if [ -z "$found" ]; then
      fail "$what: log line '$line' missing (or out of order)"
      return
    fi
    from=$((from + found))
  done
}

# expect_clean_log WHAT: no assertion, no OpenGL error, no failed start-up.
expect_clean_log() {
  local what=$1 bad
  # An assertion's record is "<file> : <function> +<line>"; OpenGL, shader and
  # sound errors are "<file> <function>  +<line> : <text>".
  bad=$(grep -n -E ' : [^ ].* \+[0-9]+$|  \+[0-9]+ : | : GL_[A-Z_]+|UNKNOWN (GL|FRAMEBUFFER) ERROR|onInitiate failed|Unable to ' log.txt |
    head -n 10)
  [ -z "$bad" ] || fail "$what: the log reports faults:
$bad"
}

expect_orderly_end() {
  expect_in_order "$1" "Post QUIT message" "[terminate]" "[terminate]" "Got DESTROY message" "Application has quit"
}

# The program counts the online processors, whatever this shell's affinity
# or OMP_NUM_THREADS make nproc say.
THREADS=$(getconf _NPROCESSORS_ONLN)
[ "$THREADS" -lt 2 ] && THREADS=2

# --- The whole song at the small size, ending on its own. ---
SONG_SECONDS=$(awk -v b="$LAST_BEAT" -v bpm="$BPM" 'BEGIN { printf "%d", b * 60 / bpm + 1 }')
if start_program; then
  choose_small_size
  started=$(now)
  xdotool key Return
  wait_for_end $((SONG_SECONDS + LOADING_ALLOWANCE + SHUTDOWN_ALLOWANCE)) "whole run"
  echo "whole run: $(seconds_since "$started") s from Run to exit"
  expect_in_order "whole run" "Create OpenGL context for version 3.3" \
    "[threads]" "	starting $THREADS threads" "[threads]" \
    "[initiate]" "	[content]" "	[content]" "	[unused]" "	[unused]" "[initiate]"
  # Every part started, in order, at its own beat.
  from=1
  for entry in "${EXPECTED_PARTS[@]}"; do
    name=${entry%:*}
    start=${entry##*:}
    found=$(tail -n +"$from" log.txt | grep -n -m 1 -F "Part $name started at beat " | head -n 1)
    if [ -z "$found" ]; then
      fail "whole run: part $name did not start (or out of order)"
      continue
    fi
    from=$((from + ${found%%:*}))
    beat=${found##* }
    awk -v b="$beat" -v s="$start" -v t="$START_TOLERANCE_BEATS" 'BEGIN { exit (b >= s && b < s + t) ? 0 : 1 }' ||
      fail "whole run: part $name started at beat $beat, not at $start"
  done
  started_parts=$(grep -c "^Part .* started at beat " log.txt)
  [ "$started_parts" -eq "${#EXPECTED_PARTS[@]}" ] ||
    fail "whole run: $started_parts parts started, expected ${#EXPECTED_PARTS[@]}: $(grep "^Part " log.txt | tr '\n' ';')"
  expect_orderly_end "whole run"
  expect_clean_log "whole run"
  # The chosen size reached the parts' render targets.
  grep -q -F "MSSAOEngine::initiate() $WIDTH $HEIGHT" log.txt || fail "whole run: not drawn at ${WIDTH}x$HEIGHT"
  cp log.txt whole-run.log
fi

# --- Escape while the loading screen shows. ---
if start_program; then
  xdotool key Return
  wait_for_window "Escape while loading"
  if [ -n "$WINDOW" ]; then
    xdotool windowfocus --sync "$WINDOW" key Escape
    # The key went in before the parts were set up.
    grep -q -F "	[unused]" log.txt && fail "Escape while loading: the loading had ended already"
  fi
  wait_for_end $((LOADING_ALLOWANCE + SHUTDOWN_ALLOWANCE)) "Escape while loading"
  expect_orderly_end "Escape while loading"
  expect_clean_log "Escape while loading"
  # The queued key ends the demo in its first frames.
  started_parts=$(grep -c "^Part .* started at beat " log.txt)
  [ "$started_parts" -le 1 ] || fail "Escape while loading: the demo played on into a second part"
fi

# --- Escape while the Intro plays. ---
if start_program; then
  xdotool key Return
  wait_for_window "Escape while playing"
  if [ -n "$WINDOW" ] && wait_for_log "Part ${EXPECTED_PARTS[0]%:*} started" "$LOADING_ALLOWANCE"; then
    sleep 2
    xdotool windowfocus --sync "$WINDOW" key Escape
    escaped=$(now)
    wait_for_end "$SHUTDOWN_ALLOWANCE" "Escape while playing"
    echo "Escape while playing: ended $(seconds_since "$escaped") s after the key"
  else
    fail "Escape while playing: the first part never started"
    wait_for_end 5 "Escape while playing"
  fi
  expect_orderly_end "Escape while playing"
  expect_clean_log "Escape while playing"
fi

# --- Closing the window while the Intro plays. ---
if start_program; then
  xdotool key Return
  wait_for_window "closing the window"
  if [ -n "$WINDOW" ] && wait_for_log "Part ${EXPECTED_PARTS[0]%:*} started" "$LOADING_ALLOWANCE"; then
    sleep 2
    "$CLOSE_WINDOW" "$WINDOW" || fail "closing the window: the request was not sent"
    wait_for_end "$SHUTDOWN_ALLOWANCE" "closing the window"
  else
    fail "closing the window: the first part never started"
    wait_for_end 5 "closing the window"
  fi
  expect_in_order "closing the window" "Got CLOSE message" "Post QUIT message" "[terminate]" \
    "Application has quit"
  expect_clean_log "closing the window"
fi

# --- Cancel in the dialog. ---
if start_program; then
  xdotool key Escape
  wait_for_end 60 "Cancel"
  [ -f log.txt ] || fail "Cancel: log.txt missing"
  [ -s log.txt ] && fail "Cancel: log.txt is not empty: $(head -n 5 log.txt)"
fi

if [ "$failures" -ne 0 ]; then
  echo "--- log.txt"
  cat log.txt
fi
[ "$failures" -eq 0 ] && echo "program run: all checks passed"
exit "$failures"
