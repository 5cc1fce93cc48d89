#!/usr/bin/env bash
# How the program ends when something outside it goes wrong or the user ends
# it: without a display, with a display that goes away, with a start-up that
# is refused, and by SIGTERM or SIGINT. One process a row; each must end by
# itself within its limit, with the expected status and the lines that say why.
# Argument: the build directory. EXIT_STATUS_ROWS (a regular expression) picks
# rows by name.
set -uo pipefail

BUILD=$1
. "$(dirname "$0")/../../tools/virtual-display.sh"
TARSEN=$BUILD/tarsen
DEMORUN=$BUILD/tests/demorun
WORK=$(mktemp -d)
XVFB_PID=
DROP_PID=
DROP_DISPLAY=
cleanup() {
  stop_xvfb
  [ -n "$DROP_PID" ] && kill "$DROP_PID" 2>/dev/null && rm -f "/tmp/.X11-unix/X${DROP_DISPLAY#:}"
  rm -rf "$WORK"
}
trap cleanup EXIT
# Seconds a start-up may take on a sanitizer build, and seconds in which the
# process must be gone once its display is lost or a signal came.
STARTUP_LIMIT=240
END_LIMIT=20

export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export LIBGL_ALWAYS_SOFTWARE=${LIBGL_ALWAYS_SOFTWARE:-1}
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
# The process may end by _exit, where no leak check runs, or with the GL
# driver unloaded; leaks are the unit tests' business.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
failures=0

fail() {
  echo "FAIL $ROW: $*"
  [ -f "$DIR/log.txt" ] && tail -n 8 "$DIR/log.txt" | sed 's/^/  log: /'
  [ -f "$DIR/err.txt" ] && tail -n 8 "$DIR/err.txt" | sed 's/^/  err: /'
  failures=$((failures + 1))
}

# free_display FIRST LAST: the number of a display in that range that no
# server holds.
free_display() {
  local n
  for n in $(seq "$1" "$2"); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  echo "$n"
}

# start_xvfb: a display of this script's own (to take away later); sets
# XVFB_DISPLAY and XVFB_PID.
start_xvfb() {
  XVFB_DISPLAY=:$(free_display 400 460)
  ROW_DISPLAYS+=("$XVFB_DISPLAY")
  # shellcheck disable=SC2046 # the arguments are words of their own
  Xvfb "$XVFB_DISPLAY" $(virtual_display_args 640 480) >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 1 100); do
    xdpyinfo -display "$XVFB_DISPLAY" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  stop_xvfb
  return 1
}

# stop_xvfb: ends the row's server as a server ends, by SIGTERM: it closes
# its clients' connections and removes its lock file and socket. A server
# still there 5 s later is killed, and the files it could not remove are.
stop_xvfb() {
  [ -n "$XVFB_PID" ] || return 0
  kill -TERM "$XVFB_PID" 2>/dev/null
  for _ in $(seq 1 50); do
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  if kill -KILL "$XVFB_PID" 2>/dev/null; then
    wait "$XVFB_PID" 2>/dev/null
    rm -f "/tmp/.X${XVFB_DISPLAY#:}-lock" "/tmp/.X11-unix/X${XVFB_DISPLAY#:}"
  fi
  wait "$XVFB_PID" 2>/dev/null
  XVFB_PID=
}

# start PROGRAM ARGS...: starts a program in the row's folder (with data/).
# A command put in the background by a script starts with SIGINT ignored; a
# program started from a terminal has it as the system sets it.
start() {
  (cd "$DIR" && exec env --default-signal=INT "$@" >"$DIR/out.txt" 2>"$DIR/err.txt") &
  PID=$!
}

# wait_log TEXT LIMIT: waits until the log holds TEXT while the process lives.
wait_log() {
  local text=$1 limit=$2
  for _ in $(seq 1 $((limit * 4))); do
    grep -q -F -- "$text" "$DIR/log.txt" 2>/dev/null && return 0
    kill -0 "$PID" 2>/dev/null || return 1
    sleep 0.25
  done
  return 1
}

# finish LIMIT: waits up to LIMIT seconds for the process to end; sets STATUS
# (or kills it and fails the row).
finish() {
  local limit=$1
  if ! timeout "$limit" tail -s 0.1 --pid="$PID" -f /dev/null; then
    fail "still running $limit s later (killed)"
    kill -KILL "$PID" 2>/dev/null
  fi
  wait "$PID"
  STATUS=$?
  SECONDS_TAKEN=$(awk -v s="$STARTED" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }')
}

expect_status() { [ "$STATUS" -eq "$1" ] || fail "exit status $STATUS, expected $1"; }
# expect_log TEXT: a log line (at any depth of sections) is TEXT.
expect_log() { sed 's/^\t*//' "$DIR/log.txt" 2>/dev/null | grep -q -F -x -- "$1" || fail "no log line '$1'"; }
expect_log_start() { sed 's/^\t*//' "$DIR/log.txt" 2>/dev/null | grep -q -E -- "^$1" || fail "no log line starting '$1'"; }
# expect_err TEXT: standard error is that one line, apart from sanitizer notes.
expect_err() {
  local lines
  lines=$(grep -v -E '^(==|$)' "$DIR/err.txt")
  [[ "$lines" == $1 ]] || fail "standard error is '$lines', expected '$1'"
}

# --- The rows. ---

row_no_display_unset() {
  STARTED=$(date +%s.%N)
  start env -u DISPLAY "$TARSEN"
  finish "$END_LIMIT"
  expect_status 1
  expect_err "No display could be opened (DISPLAY is not set): the settings dialog cannot be shown"
  expect_log "No display could be opened (DISPLAY is not set): the settings dialog cannot be shown"
}

row_no_display_server() {
  STARTED=$(date +%s.%N)
  start env DISPLAY=:4711 "$TARSEN"
  finish "$END_LIMIT"
  expect_status 1
  expect_err "No display could be opened (DISPLAY=:4711): the settings dialog cannot be shown"
}

# Without the dialog, the window is the first to need the display.
row_no_display_window() {
  STARTED=$(date +%s.%N)
  start env DISPLAY=:4711 "$DEMORUN" 320 200 1
  finish "$END_LIMIT"
  expect_status 1
  expect_err "No display could be opened (DISPLAY=:4711): *"
  expect_log "RegisterClassEx failed"
  expect_log "createWindow failed"
  expect_log_start "No display could be opened \(DISPLAY=:4711\): ."
}

# A start-up refused by its data, after Run in the dialog.
row_refused_startup() {
  rm "$DIR/data/demo.xml"
  start_xvfb || { fail "no Xvfb"; return; }
  STARTED=$(date +%s.%N)
  start env DISPLAY="$XVFB_DISPLAY" "$TARSEN"
  local dialog
  dialog=$(DISPLAY=$XVFB_DISPLAY timeout 60 xdotool search --sync --onlyvisible --classname '^tarsen-settings$' |
    head -n 1)
  [ -n "$dialog" ] && DISPLAY=$XVFB_DISPLAY xdotool windowfocus --sync "$dialog" key Return
  finish "$STARTUP_LIMIT"
  stop_xvfb
  expect_status 1
  expect_log "Content list data/demo.xml not loaded"
}

# signal_in_dialog SIGNAL: a signal while the settings dialog shows cancels it.
signal_in_dialog() {
  start_xvfb || { fail "no Xvfb"; return; }
  start env DISPLAY="$XVFB_DISPLAY" "$TARSEN"
  DISPLAY=$XVFB_DISPLAY timeout 60 xdotool search --sync --onlyvisible --classname '^tarsen-settings$' >/dev/null
  STARTED=$(date +%s.%N)
  kill -"$1" "$PID"
  finish "$END_LIMIT"
  stop_xvfb
  expect_status 0
  [ -s "$DIR/log.txt" ] && fail "the log is not empty"
}
row_sigterm_in_dialog() { signal_in_dialog TERM; }
row_sigint_in_dialog() { signal_in_dialog INT; }

# The display's server ends while the settings dialog shows.
row_display_lost_in_dialog() {
  start_xvfb || { fail "no Xvfb"; return; }
  start env DISPLAY="$XVFB_DISPLAY" "$TARSEN"
  DISPLAY=$XVFB_DISPLAY timeout 60 xdotool search --sync --onlyvisible --classname '^tarsen-settings$' >/dev/null
  STARTED=$(date +%s.%N)
  stop_xvfb
  finish "$END_LIMIT"
  expect_status 1
  expect_log "Lost the connection to the display $XVFB_DISPLAY"
}

# lose_display_while_playing HOW: plays the demo on a display of its own and
# takes the display away ("server": the server ends; "xkill": another client
# kills the window).
lose_display_while_playing() {
  local how=$1 window
  start_xvfb || { fail "no Xvfb"; return; }
  start env DISPLAY="$XVFB_DISPLAY" "$DEMORUN" 320 200
  if ! wait_log "Part Intro started" "$STARTUP_LIMIT"; then
    fail "the first part never started"
  fi
  STARTED=$(date +%s.%N)
  if [ "$how" = xkill ]; then
    window=$(DISPLAY=$XVFB_DISPLAY xdotool search --onlyvisible --pid "$PID" | head -n 1)
    DISPLAY=$XVFB_DISPLAY xkill -id "$window" >/dev/null
  else
    stop_xvfb
  fi
  finish "$END_LIMIT"
  stop_xvfb
  expect_status 1
  expect_log "Lost the connection to the display $XVFB_DISPLAY"
}
row_display_lost_while_playing() { lose_display_while_playing server; }
row_window_killed_while_playing() { lose_display_while_playing xkill; }

# start_dropping_server: a display server of this script's own that answers
# each client's connection set-up with one plain screen, reads the first
# request that follows and then drops the connection, as a server does that
# ends while the client starts; sets DROP_DISPLAY and DROP_PID.
start_dropping_server() {
  local n
  n=$(free_display 470 499)
  DROP_DISPLAY=:$n
  mkdir -p /tmp/.X11-unix
  python3 - "/tmp/.X11-unix/X$n" <<'PY' >"$WORK/dropping-server.txt" 2>&1 &
import os, select, socket, struct, sys, threading

path = sys.argv[1]
listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
listener.bind(path)
listener.listen(8)
print("listening", flush=True)

def read_exactly(conn, count):
    data = b""
    while len(data) < count:
        chunk = conn.recv(count - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return data

def pad(n):
    return (4 - n % 4) % 4

def setup_reply(e):
    vendor = b"drop"
    formats = struct.pack(e + "BBB5x", 24, 32, 32)
    visual = struct.pack(e + "IBBHIII4x", 0x21, 4, 8, 256, 0xFF0000, 0xFF00, 0xFF)
    depth = struct.pack(e + "BxH4x", 24, 1) + visual
    screen = struct.pack(e + "IIIIIHHHHHHIBBBB", 0x100, 0x20, 0xFFFFFF, 0, 0, 640, 480, 170, 127,
                         1, 1, 0x21, 0, 0, 24, 1) + depth
    body = struct.pack(e + "IIIIHHBBBBBBBB4x", 1, 0x200000, 0x1FFFFF, 0, len(vendor), 65535, 1, 1,
                       0, 0, 32, 32, 8, 255)
    body += vendor + b"\0" * pad(len(vendor)) + formats + screen
    return struct.pack(e + "BxHHH", 1, 11, 0, len(body) // 4) + body

def serve(conn):
    try:
        head = read_exactly(conn, 12)
        e = "<" if head[0:1] == b"l" else ">"
        name, data = struct.unpack(e + "HH", head[6:10])
        read_exactly(conn, name + pad(name) + data + pad(data))
        conn.sendall(setup_reply(e))
        # The client's first request arrives; then the server is gone.
        if select.select([conn], [], [], 10)[0]:
            conn.recv(65536)
    except (EOFError, OSError):
        pass
    conn.shutdown(socket.SHUT_RDWR)
    conn.close()

while True:
    conn, _ = listener.accept()
    threading.Thread(target=serve, args=(conn,), daemon=True).start()
PY
  DROP_PID=$!
  for _ in $(seq 1 50); do
    grep -q listening "$WORK/dropping-server.txt" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

stop_dropping_server() {
  [ -n "$DROP_PID" ] && kill "$DROP_PID" 2>/dev/null && wait "$DROP_PID" 2>/dev/null
  DROP_PID=
  rm -f "/tmp/.X11-unix/X${DROP_DISPLAY#:}"
}

# lose_display_at_connection PROGRAM ARGS...: the display is lost during the
# first connection the program opens, before it has a window or a dialog.
lose_display_at_connection() {
  start_dropping_server || { fail "the display server of the row did not start"; return; }
  STARTED=$(date +%s.%N)
  start env DISPLAY="$DROP_DISPLAY" "$@"
  finish "$END_LIMIT"
  stop_dropping_server
  expect_status 1
  expect_log "Lost the connection to the display $DROP_DISPLAY"
  expect_err "Lost the connection to the display $DROP_DISPLAY"
}
row_display_lost_at_dialog_connection() { lose_display_at_connection "$TARSEN"; }
row_display_lost_at_window_connection() { lose_display_at_connection "$DEMORUN" 320 200 1; }

# signal_while_playing SIGNAL: a signal from a terminal or the system ends the demo in order, as a success.
signal_while_playing() {
  start_xvfb || { fail "no Xvfb"; return; }
  start env DISPLAY="$XVFB_DISPLAY" "$DEMORUN" 320 200
  if ! wait_log "Part Intro started" "$STARTUP_LIMIT"; then
    fail "the first part never started"
  fi
  STARTED=$(date +%s.%N)
  kill -"$1" "$PID"
  finish "$END_LIMIT"
  stop_xvfb
  expect_status 0
  expect_log "Got CLOSE message"
  expect_log "Application has quit"
}
row_sigterm_while_playing() { signal_while_playing TERM; }
row_sigint_while_playing() { signal_while_playing INT; }

ROWS=(
  no_display_unset
  no_display_server
  no_display_window
  refused_startup
  sigterm_in_dialog
  sigint_in_dialog
  display_lost_in_dialog
  display_lost_at_dialog_connection
  display_lost_at_window_connection
  display_lost_while_playing
  window_killed_while_playing
  sigterm_while_playing
  sigint_while_playing
)

for ROW in "${ROWS[@]}"; do
  [[ "$ROW" =~ ${EXIT_STATUS_ROWS:-.} ]] || continue
  DIR=$WORK/$ROW
  mkdir -p "$DIR"
  cp -rs "$BUILD/data" "$DIR/data"
  before=$failures
  STATUS=
  SECONDS_TAKEN=
  ROW_DISPLAYS=()
  "row_$ROW"
  # However the row ended, its servers are gone and took their files along.
  stop_xvfb
  for display in "${ROW_DISPLAYS[@]}"; do
    for file in "/tmp/.X${display#:}-lock" "/tmp/.X11-unix/X${display#:}"; do
      [ -e "$file" ] && fail "the server of display $display left $file behind" && rm -f "$file"
    done
  done
  [ "$failures" -eq "$before" ] && printf 'ok   %-34s status %s, ended %s s after the cause\n' "$ROW" "$STATUS" \
    "$SECONDS_TAKEN"
done
echo "exit status: $failures failed"
exit "$failures"
