#!/usr/bin/env bash
# Runs the runtime test program on the real data set under the X server: it
# shows the loading screen, plays the song and quits when its last part ends
# (beat 14); a second run on a whole-song timeline is ended with Escape.
# Argument: the build directory.
set -uo pipefail
BUILD=$1
PROGRAM=$BUILD/tests/runtimedemo
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# The program runs with the directory that holds data/ as its working directory.
ln -s "$BUILD/data" "$WORK/data"
cd "$WORK" || exit 1

# expect_in_order LOG TEXT...: the texts are lines of the log, in this order.
expect_in_order() {
  local log=$1
  shift
  local line=0 text found
  for text in "$@"; do
    found=$(tail -n +"$((line + 1))" "$log" | grep -n -F -x -- "$text" | head -n 1 | cut -d: -f1)
    if [ -z "$found" ]; then
      fail "log line '$text' missing or out of order"
      return
    fi
    line=$((line + found))
  done
}

# --- The short timeline ends by itself. ---
start=$(date +%s.%N)
timeout 120 "$PROGRAM" >"$WORK/short.out" 2>&1
status=$?
end=$(date +%s.%N)
cp log.txt "$WORK/short.log" 2>/dev/null || fail "no log.txt"
[ $status -eq 0 ] || fail "short run: exit status $status"
cat "$WORK/short.out"
echo "(exit status $status)"

expect_in_order "$WORK/short.log" "[initiate]" $'\t[content]' $'\t[content]' $'\tRed: initiate' \
  $'\tGreen: initiate' $'\tBlue: initiate' $'\t[unused]' $'\t[unused]' "[initiate]" "Post QUIT message" \
  "[terminate]" "[terminate]" "Application has quit"

# The loading picture was on screen: a warm, not black, image.
read -r r g b < <(sed -n 's/.*Loading screen mean colour: \([0-9]*\) \([0-9]*\) \([0-9]*\)$/\1 \2 \3/p' "$WORK/short.log")
if [ -z "${r:-}" ]; then
  fail "no loading screen report"
elif [ "$r" -lt 30 ] || [ "$r" -le "$b" ]; then
  fail "loading screen colour $r $g $b is not the picture"
fi

# The song drove the parts: each ran up to its stop beat, beats never went back.
check_part() {
  local name=$1 first=$2 last=$3
  local line
  line=$(grep -E "^	$name: [0-9]+ frames" "$WORK/short.log")
  if [ -z "$line" ]; then
    fail "$name did not report"
    return
  fi
  echo "$line"
  awk -v l="$line" -v first="$first" -v last="$last" 'BEGIN {
    split(l, f, " ");
    frames = f[2] + 0; from = f[6] + 0; to = f[9] + 0; back = f[10] + 0;
    # Beats are printed to three decimals: a last frame just before the stop
    # beat may read as the stop beat itself.
    ok = frames > 3 && from >= first && from < first + 1 && to <= last && to > last - 1 && back == 0;
    exit ok ? 0 : 1 }' || fail "$name ran wrongly: $line"
}
check_part Red 0 6
check_part Green 4 10
check_part Blue 10 14

# Fourteen beats at 140 per minute take six seconds of song.
awk -v s="$start" -v e="$end" 'BEGIN { exit (e - s >= 6.0) ? 0 : 1 }' || fail "the run was shorter than the song's 14 beats"

# --- Escape ends a long timeline. ---
rm -f log.txt
"$PROGRAM" long >"$WORK/long.out" 2>&1 &
pid=$!
WIN=$(timeout 60 xdotool search --sync --onlyvisible --name '^runtimedemo$' | head -n 1)
if [ -z "$WIN" ]; then
  fail "long run: no window"
else
  # Wait until the parts run (the loading screen has gone), then release Escape.
  for _ in $(seq 1 120); do
    grep -q "Whole: initiate" log.txt 2>/dev/null && grep -q '^\[initiate\]' <(tail -n +3 log.txt) && break
    sleep 0.5
  done
  sleep 1
  xdotool windowfocus --sync "$WIN" key Escape
fi
if ! timeout 30 tail --pid="$pid" -f /dev/null; then
  fail "long run: Escape did not end the demo"
  kill "$pid" 2>/dev/null
fi
wait "$pid" || fail "long run: exit status $?"
cp log.txt "$WORK/long.log" 2>/dev/null
expect_in_order "$WORK/long.log" "Post QUIT message" "[terminate]" "Application has quit"
grep -E "^	Whole: [0-9]+ frames" "$WORK/long.log" || fail "long run: the part did not report"

if [ $failures -ne 0 ]; then
  echo "--- log of the short run"
  cat "$WORK/short.log" 2>/dev/null
  echo "--- log of the long run"
  cat "$WORK/long.log" 2>/dev/null
  exit 1
fi
echo "runtime demo: all checks passed"
