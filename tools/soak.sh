#!/usr/bin/env bash
# Plays the whole demo several times in a row, each in a fresh process at a
# small size under a virtual display, and prints each run's peak resident
# memory and whether its log matches the first run's. Frame timing shifts
# the beat at which a part starts by a fraction, so those numbers are left
# out of the comparison.
#   tools/soak.sh BUILD_DIR [RUNS] [WIDTH HEIGHT]
# BUILD_DIR holds tests/demorun and the data/ the build lays out.
set -uo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 BUILD_DIR [RUNS] [WIDTH HEIGHT]" >&2
  exit 2
fi
BUILD=$(cd "$1" && pwd)
RUNS=${2:-10}
WIDTH=${3:-320}
HEIGHT=${4:-200}
if [ -z "${SOAK_IN_DISPLAY:-}" ]; then
  exec env SOAK_IN_DISPLAY=1 bash "$(dirname "$0")/virtual-display.sh" "$WIDTH" "$HEIGHT" \
    bash "$0" "$BUILD" "$RUNS" "$WIDTH" "$HEIGHT"
fi
cd "$BUILD" || exit 1
export LIBGL_ALWAYS_SOFTWARE=1
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
OUT=$BUILD/soak
mkdir -p "$OUT"
normalise() { sed -E 's/ at beat [0-9.]+$/ at beat */' "$1"; }
failures=0
for run in $(seq 1 "$RUNS"); do
  /usr/bin/time -f '%M %e' -o "$OUT/time.$run" ./tests/demorun "$WIDTH" "$HEIGHT" > "$OUT/out.$run" 2>&1
  status=$?
  cp log.txt "$OUT/log.$run"
  read -r kb seconds < "$OUT/time.$run"
  same=same
  if [ "$run" -gt 1 ] && ! cmp -s <(normalise "$OUT/log.1") <(normalise "$OUT/log.$run"); then
    same=DIFFERENT
    failures=$((failures + 1))
  fi
  [ "$status" -eq 0 ] || failures=$((failures + 1))
  printf 'run %2d: exit %d, peak %d MB, %s s, log %s\n' "$run" "$status" $((kb / 1024)) "$seconds" "$same"
done
exit $((failures > 0))
