#!/usr/bin/env bash
# Drives the settings dialog through the X server as a person would (keys and
# clicks) and checks what it stores. Argument: the build directory.
set -uo pipefail
BUILD=$1
cd "$BUILD" || exit 1
PROBE=$BUILD/tests/settingsdialogprobe
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run_probe NAME ACTION...: starts the probe, waits for its dialog, runs the
# actions (a shell function name), and leaves the probe's output in $OUT/NAME.
run_probe() {
  local name=$1 action=$2
  "$PROBE" >"$OUT/$name" 2>"$OUT/$name.err" &
  local pid=$!
  DLG=$(timeout 30 xdotool search --sync --onlyvisible --classname '^tarsen-settings$' | head -n 1)
  if [ -z "$DLG" ]; then
    fail "$name: no dialog window"
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return
  fi
  xdotool windowfocus --sync "$DLG"
  $action
  if ! timeout 30 tail --pid="$pid" -f /dev/null; then
    fail "$name: the dialog did not close"
    kill "$pid" 2>/dev/null
  fi
  wait "$pid" || fail "$name: exit code $?"
  cat "$OUT/$name.err"
}

expect_output() {
  local name=$1 expected=$2
  local got
  got=$(cat "$OUT/$name")
  [ "$got" = "$expected" ] || fail "$name: expected '$expected', got '$got'"
}

press_return() { xdotool key Return; }
press_escape() { xdotool key Escape; }
# Always on top, then Fullscreen (which clears it), the anisotropy slider to its
# right end, then Run. Positions are the controls' centres in the window.
change_and_run() {
  xdotool mousemove --window "$DLG" 362 60 click 1
  xdotool mousemove --window "$DLG" 362 40 click 1
  xdotool mousemove --window "$DLG" 438 122 click 1
  sleep 0.3
  xdotool key Return
}

UNCHANGED="width=1280 height=720 fullscreen=0 alwaysOnTop=0 vsync=1 samples=1 anisotropy=1"

run_probe run press_return
expect_output run "result=1 $UNCHANGED"

run_probe cancel press_escape
expect_output cancel "result=0 $UNCHANGED"

# SIGTERM (as SIGINT from a terminal) cancels the dialog.
send_sigterm() { kill -TERM "$pid"; }
run_probe sigterm send_sigterm
expect_output sigterm "result=0 $UNCHANGED"

run_probe changes change_and_run
expect_output changes "result=1 width=1280 height=720 fullscreen=1 alwaysOnTop=0 vsync=1 samples=1 anisotropy=16"

# Without a display the dialog cannot be shown: a failure, said on standard
# error with the display's name, whether DISPLAY names no server or is unset.
expect_no_display() {
  local name=$1 which=$2 status
  shift 2
  env "$@" timeout 30 "$PROBE" >"$OUT/$name" 2>"$OUT/$name.err"
  status=$?
  [ "$status" -eq 1 ] || fail "$name: exit code $status, expected 1"
  expect_output "$name" "result=nodisplay"
  grep -q -x -F "No display could be opened ($which): the settings dialog cannot be shown" "$OUT/$name.err" ||
    fail "$name: standard error says '$(cat "$OUT/$name.err")'"
}
expect_no_display nodisplay "DISPLAY=:4711" DISPLAY=:4711
expect_no_display unset "DISPLAY is not set" -u DISPLAY

[ "$failures" -eq 0 ] && echo "settings dialog: all checks passed"
exit "$failures"
