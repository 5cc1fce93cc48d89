#!/usr/bin/env bash
# Starts the real demo (without the settings dialog) once per row of a table,
# each time on a copy of data/ in which one file is broken: missing, empty,
# cut short, one byte flipped, a wrong magic or an absurd count. Every row
# must end in order, never by a signal, a sanitizer report or a hang; a row
# expected to fail must exit non-zero with a log line naming the file, and a
# row allowed to run on must reach the first part, where it is stopped, with
# a picture that is not flat (the program counts the colours of the frame it
# stops on). The display's own failures are rows of exit_status.sh.
# Argument: the build directory. BROKEN_DATA_ROWS (a regular expression)
# picks rows by name; BROKEN_DATA_JOBS sets how many run at once.
set -uo pipefail

BUILD=$1
if [ -z "${BROKEN_DATA_DISPLAY:-}" ]; then
  exec env BROKEN_DATA_DISPLAY=1 bash "$(dirname "$0")/../../tools/virtual-display.sh" 640 480 bash "$0" "$@"
fi
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
PROGRAM=$BUILD/tests/demorun
DATA=$BUILD/data
WORK=$(mktemp -d)
# BROKEN_DATA_KEEP=1 keeps every row's folder for a look afterwards.
[ -n "${BROKEN_DATA_KEEP:-}" ] && echo "rows in $WORK" || trap 'rm -rf "$WORK"' EXIT
# The demo is stopped at this beat, just past the start of the first part.
STOP_BEAT=1
# Seconds a row may take on a sanitizer build before it counts as a hang.
ROW_LIMIT=150
# Fewer colours than this in the middle of the stop frame count as a flat picture.
MIN_COLOURS=16
JOBS=${BROKEN_DATA_JOBS:-3}

export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export LIBGL_ALWAYS_SOFTWARE=${LIBGL_ALWAYS_SOFTWARE:-1}
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
# The failure paths are where blocks get lost: the leak check stays on, with
# the system libraries' own leaks suppressed (the program keeps the GL driver
# loaded so that they are told apart by library).
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:detect_odr_violation=0:intercept_tls_get_addr=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$ROOT/tools/lsan.supp:print_suppressions=0}"

# The table: name | file under data/ | how it is broken | what is expected
# [| the text the log names instead of the file's own name [| the stop beat
# [| a second file broken too, as FILE=WAY]]].
#   fail: exits non-zero, the log names the file
#   run:  reaches the first part, the log names the file
#   any:  either of those (the file may still read as valid)
# A compiler error in an included file is reported against the expanded
# source of the shader that includes it, so that row looks for the shader.
# Ways of breaking a file:
#   missing, empty, trunc:N (keep N bytes, "half" for half), flip:N (invert
#   byte N), poke:N:HEX (write bytes at N), append:N (N stray bytes at the
#   end), sed:EXPR (edit a text file), dir (a directory in its place),
#   wav:S (a valid WAV of S seconds in its place), oggcut:S (the Ogg stream
#   cut after the page that reaches S seconds); a leading "z" applies the way
#   to the uncompressed bytes of a gzip file and compresses them again.
ROWS=(
  "xml-missing|demo.xml|missing|fail"
  "xml-empty|demo.xml|empty|fail"
  "xml-truncated|demo.xml|trunc:half|fail"
  "xml-flipped|demo.xml|flip:0|fail"
  "xml-bad-tag|demo.xml|sed:0,/<framebuffers>/s//<framebufers>/|fail"
  "xml-absurd-size|demo.xml|sed:0,/width=\"512\"/s//width=\"999999999\"/|fail"
  "xml-directory|demo.xml|dir|fail"
  "png-missing|textures/aztec7-diffuse.png|missing|fail"
  "png-empty|textures/aztec7-diffuse.png|empty|fail"
  "png-truncated-header|textures/aztec7-diffuse.png|trunc:20|fail"
  "png-truncated|textures/aztec7-diffuse.png|trunc:half|fail"
  "png-flipped|textures/aztec7-diffuse.png|flip:200|fail"
  "png-magic|textures/aztec7-diffuse.png|poke:0:58585858|fail"
  "png-absurd-width|textures/aztec7-diffuse.png|poke:16:7fffffff|fail"
  "png-directory|textures/aztec7-diffuse.png|dir|fail"
  "jpeg-missing|loading/loading.jpg|missing|fail"
  "jpeg-empty|loading/loading.jpg|empty|fail"
  "jpeg-truncated|loading/loading.jpg|trunc:half|any"
  "jpeg-magic|loading/loading.jpg|poke:0:5858|fail"
  "jpeg-absurd-size|loading/loading.jpg|poke:163:ffffffff|fail"
  "jpeg-zero-size|loading/loading.jpg|poke:163:00000000|fail"
  "jpeg-directory|loading/loading.jpg|dir|fail"
  "loading-shader-missing|loading/loading.fs|missing|fail"
  "mesh-missing|models/pyramid-1.rmsh|missing|fail"
  "mesh-empty|models/pyramid-1.rmsh|empty|fail"
  "mesh-truncated-header|models/pyramid-1.rmsh|trunc:12|fail"
  "mesh-truncated|models/pyramid-1.rmsh|trunc:half|fail"
  "mesh-flipped|models/pyramid-1.rmsh|flip:23|fail"
  "mesh-magic|models/pyramid-1.rmsh|poke:0:58585858|fail"
  "mesh-absurd-vertices|models/pyramid-1.rmsh|poke:20:ffffff7f|fail"
  "mesh-absurd-attributes|models/pyramid-1.rmsh|poke:16:ffffffff|fail"
  "mesh-directory|models/pyramid-1.rmsh|dir|fail"
  "glsl-missing|shaders/deferred/decals.frag|missing|fail"
  "glsl-empty|shaders/deferred/decals.frag|empty|fail"
  "glsl-truncated|shaders/deferred/decals.frag|trunc:half|fail"
  "glsl-garbage|shaders/deferred/decals.frag|append:64|fail"
  "glsl-directory|shaders/deferred/decals.frag|dir|fail"
  "include-missing|shaders/include/gbuffer.glsl|missing|fail"
  "include-empty|shaders/include/gbuffer.glsl|empty|fail"
  "include-truncated|shaders/include/gbuffer.glsl|trunc:half|fail|data/shaders/deferred/geometry.frag"
  "include-directory|shaders/include/gbuffer.glsl|dir|fail"
  "include-self|shaders/include/gbuffer.glsl|sed:1i #include <include/gbuffer.glsl>|fail"
  "include-cycle|shaders/include/gbuffer.glsl|sed:1i #include <include/lighting.glsl>|fail"
  "scene-missing|scenes/intro.lwz|missing|fail"
  "scene-empty|scenes/intro.lwz|empty|fail"
  "scene-truncated|scenes/intro.lwz|trunc:half|fail"
  "scene-flipped|scenes/intro.lwz|flip:100|fail"
  "scene-not-gzip|scenes/intro.lwz|poke:0:58585858|fail"
  "scene-truncated-inside|scenes/intro.lwz|ztrunc:half|fail"
  "scene-magic|scenes/intro.lwz|zpoke:0:58585858|fail"
  "scene-absurd-channels|scenes/intro.lwz|zsed:0,/NumChannels 9/s//NumChannels 2000000000/|any"
  "scene-absurd-keys|scenes/intro.lwz|zsed:0,/^  3$/s//  2000000000/|any"
  "scene-directory|scenes/intro.lwz|dir|fail"
  "scene-nan-value|scenes/intro.lwz|zsed:0,/Key -20 0 /s//Key nan 0 /|fail"
  "scene-infinite-value|scenes/intro.lwz|zsed:0,/Key 34 0 /s//Key -inf 0 /|fail"
  "ptf-scene-truncated|scenes/preparetofight.lwz|ztrunc:half|fail"
  "ptf-scene-empty|scenes/preparetofight.lwz|empty|fail"
  "sentinel-scene-truncated|scenes/thesentinel.lwz|ztrunc:half|fail"
  "sentinel-scene-empty|scenes/thesentinel.lwz|empty|fail"
  "gun-scene-truncated|scenes/thegun.lwz|ztrunc:half|fail"
  "gun-scene-empty|scenes/thegun.lwz|empty|fail"
  "fight-scene-truncated|scenes/thefight.lwz|ztrunc:half|fail"
  "fight-scene-empty|scenes/thefight.lwz|empty|fail"
  "params-missing|intro.dat|missing|fail"
  "params-empty|intro.dat|empty|fail"
  "params-truncated|intro.dat|trunc:half|fail"
  "params-flipped|intro.dat|flip:40|fail"
  "params-truncated-inside|intro.dat|ztrunc:half|fail"
  "params-magic|intro.dat|zpoke:0:58585858|fail"
  "params-trailing|intro.dat|zappend:16|any"
  "params-directory|intro.dat|dir|fail"
  "ptf-params-truncated|preparetofight.dat|ztrunc:half|fail"
  "ptf-params-magic|preparetofight.dat|zpoke:0:58585858|fail"
  "skies-params-truncated|theskies.dat|ztrunc:half|fail"
  "skies-params-magic|theskies.dat|zpoke:0:58585858|fail"
  "sentinel-params-truncated|thesentinel.dat|ztrunc:half|fail"
  "sentinel-params-magic|thesentinel.dat|zpoke:0:58585858|fail"
  "gun-params-truncated|thegun.dat|ztrunc:half|fail"
  "gun-params-magic|thegun.dat|zpoke:0:58585858|fail"
  "fight-params-truncated|thefight.dat|ztrunc:half|fail"
  "fight-params-magic|thefight.dat|zpoke:0:58585858|fail"
  "gradient-missing|intro_gradient.grad|missing|run"
  "gradient-empty|intro_gradient.grad|empty|run"
  "gradient-truncated|intro_gradient.grad|trunc:half|run"
  "gradient-too-long|intro_gradient.grad|append:3|run"
  "gradient-directory|intro_gradient.grad|dir|run"
  "outline-missing|models/intro-outlines.ol|missing|fail"
  "outline-empty|models/intro-outlines.ol|empty|fail"
  "outline-truncated|models/intro-outlines.ol|trunc:half|fail"
  "outline-absurd-shapes|models/intro-outlines.ol|poke:0:ffffff7f|fail"
  "outline-absurd-points|models/intro-outlines.ol|poke:4:ffffff7f|fail"
  "outline-directory|models/intro-outlines.ol|dir|fail"
  "song-missing|song.ogg|missing|fail"
  "song-empty|song.ogg|empty|fail"
  "song-truncated|song.ogg|trunc:4096|fail"
  "song-magic|song.ogg|poke:0:58585858|fail"
  "song-flipped|song.ogg|flip:3000|any"
  "song-directory|song.ogg|dir|fail"
  "song-short-wav|song.ogg|wav:1|run|is shorter than the demo by|6"
  "song-short-ogg|song.ogg|oggcut:10|run|is shorter than the demo by|26"
  "song-short-loop-from-0|song.ogg|wav:1|run|is shorter than the demo by|6|demo.xml=sed:s#<song file=\"song.ogg\" bpm=\"140\"/>#<song file=\"song.ogg\" bpm=\"140\" start=\"0\" stop=\"64\" looping=\"yes\"/>#"
)

# offset SPEC FILE: a byte position, "half" meaning half the file's size.
offset() {
  if [ "$1" = half ]; then
    echo $(($(stat -c %s "$2") / 2))
  else
    echo "$1"
  fi
}

# write_bytes FILE OFFSET HEX: overwrites bytes in place.
write_bytes() {
  local file=$1 at=$2 hex=$3 escaped=""
  while [ -n "$hex" ]; do
    escaped="$escaped\\x${hex:0:2}"
    hex=${hex:2}
  done
  printf "$escaped" | dd of="$file" bs=1 seek="$at" conv=notrunc status=none
}

# write_wav FILE SECONDS: a valid 44.1 kHz stereo WAV of a quiet tone.
write_wav() {
  python3 - "$1" "$2" <<'PY'
import math, struct, sys, wave
rate = 44100
frames = int(float(sys.argv[2]) * rate)
with wave.open(sys.argv[1], "wb") as out:
    out.setnchannels(2)
    out.setsampwidth(2)
    out.setframerate(rate)
    sample = lambda i: int(3000 * math.sin(2 * math.pi * 220 * i / rate))
    out.writeframes(b"".join(struct.pack("<hh", sample(i), sample(i)) for i in range(frames)))
PY
}

# cut_ogg FILE SECONDS: keeps the Ogg pages up to the first one whose
# granule position reaches SECONDS, so the stream stays valid but short.
cut_ogg() {
  python3 - "$1" "$2" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
rate = struct.unpack_from("<I", data, data.index(b"\x01vorbis") + 12)[0]
limit = float(sys.argv[2]) * rate
at = 0
while data.startswith(b"OggS", at):
    granule = struct.unpack_from("<q", data, at + 6)[0]
    segments = data[at + 26]
    at += 27 + segments + sum(data[at + 27:at + 27 + segments])
    if granule >= limit:
        break
open(sys.argv[1], "wb").write(data[:at])
PY
}

# break_bytes FILE WAY: applies a way of breaking to a plain file.
break_bytes() {
  local file=$1 way=$2 at value
  case $way in
    empty) : >"$file" ;;
    trunc:*)
      at=$(offset "${way#trunc:}" "$file")
      head -c "$at" "$file" >"$file.cut" && mv "$file.cut" "$file"
      ;;
    flip:*)
      at=$(offset "${way#flip:}" "$file")
      value=$(od -An -tu1 -j "$at" -N1 "$file" | tr -d ' ')
      write_bytes "$file" "$at" "$(printf '%02x' $((value ^ 255)))"
      ;;
    poke:*)
      value=${way#poke:}
      write_bytes "$file" "${value%%:*}" "${value#*:}"
      ;;
    append:*) head -c "${way#append:}" /dev/zero | tr '\0' '#' >>"$file" ;;
    sed:*) sed -i -e "${way#sed:}" "$file" ;;
    wav:*) write_wav "$file" "${way#wav:}" ;;
    oggcut:*) cut_ogg "$file" "${way#oggcut:}" ;;
    *) return 1 ;;
  esac
}

# break_file FILE WAY: replaces the link with a broken copy of its target.
break_file() {
  local file=$1 way=$2
  if [ "$way" = missing ] || [ "$way" = dir ]; then
    rm -f "$file"
    [ "$way" = missing ] || mkdir -p "$file/inside"
    return
  fi
  cp --remove-destination "$(readlink -f "$file")" "$file" || return 1
  if [ "${way:0:1}" = z ]; then
    gzip -dc "$file" >"$file.raw" || return 1
    break_bytes "$file.raw" "${way:1}" || return 1
    gzip -n -c "$file.raw" >"$file" && rm -f "$file.raw"
  else
    break_bytes "$file" "$way"
  fi
}

# run_row INDEX: runs one row in its own folder and writes its verdict.
run_row() {
  local index=$1 name file way expect lookfor stop also dir status started seconds outcome named colours problem=""
  IFS='|' read -r name file way expect lookfor stop also <<<"${ROWS[$index]}"
  lookfor=${lookfor:-$(basename "$file")}
  dir=$WORK/$index
  mkdir -p "$dir"
  cp -rs "$DATA" "$dir/data"
  if ! break_file "$dir/data/$file" "$way"; then
    echo "FAIL $name: the file could not be broken ($way)" >"$dir/verdict"
    return
  fi
  if [ -n "$also" ] && ! { break_file "$dir/data/${also%%=*}" "${also#*=}" && ! cmp -s "$dir/data/${also%%=*}" "$DATA/${also%%=*}"; }; then
    echo "FAIL $name: the second file could not be broken ($also)" >"$dir/verdict"
    return
  fi
  started=$(date +%s.%N)
  (cd "$dir" && exec timeout -k 10 "$ROW_LIMIT" "$PROGRAM" 320 200 "${stop:-$STOP_BEAT}" >"$dir/out.txt" 2>&1)
  status=$?
  seconds=$(awk -v s="$started" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }')
  touch "$dir/log.txt"
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    problem="hang (stopped after $ROW_LIMIT s)"
  elif [ "$status" -gt 128 ]; then
    problem="signal $((status - 128))"
  elif grep -q -E 'ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: ' "$dir/out.txt"; then
    problem="sanitizer report: $(grep -m 1 -E 'ERROR: |runtime error:' "$dir/out.txt")"
  fi
  if [ "$status" -eq 0 ] && grep -q -F "Stopped at beat" "$dir/log.txt"; then
    outcome=run
  elif [ "$status" -ne 0 ]; then
    outcome=fail
  else
    outcome="ended early"
  fi
  # The first log line that names the broken file.
  named=$(grep -m 1 -F -- "$lookfor" "$dir/log.txt")
  # A flat frame has one or two colours; the first part's frame has hundreds.
  colours=$(sed -n 's/^Picture at the stop beat: \([0-9]*\) colours$/\1/p' "$dir/log.txt" | tail -n 1)
  if [ -z "$problem" ]; then
    if [ "$outcome" = "ended early" ]; then
      problem="ended with status 0 before the first part"
    elif { [ "$expect" = fail ] || [ "$expect" = run ]; } && [ "$outcome" != "$expect" ]; then
      problem="expected $expect, got $outcome (status $status)"
    elif [ "$expect" != any ] && [ -z "$named" ]; then
      problem="no log line names $lookfor"
    elif [ "$outcome" = run ] && [ "${colours:-0}" -lt "$MIN_COLOURS" ]; then
      problem="ran on with a flat picture (${colours:-no} colours)"
    fi
  fi
  if [ -n "$problem" ]; then
    {
      echo "FAIL $name ($file, $way): $problem"
      tail -n 15 "$dir/log.txt" | sed 's/^/  log: /'
      tail -n 25 "$dir/out.txt" | sed 's/^/  out: /'
    } >"$dir/verdict"
  else
    printf 'ok   %-26s %-5s %5s s  %s\n' "$name" "$outcome" "$seconds" "${named:-(no line names the file)}" \
      >"$dir/verdict"
  fi
  [ -n "${BROKEN_DATA_KEEP:-}" ] || rm -rf "$dir/data"
}

total_started=$(date +%s)
running=0
for index in "${!ROWS[@]}"; do
  [[ "${ROWS[$index]%%|*}" =~ ${BROKEN_DATA_ROWS:-.} ]] || continue
  run_row "$index" &
  running=$((running + 1))
  if [ "$running" -ge "$JOBS" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

failures=0
rows=0
for index in "${!ROWS[@]}"; do
  [ -f "$WORK/$index/verdict" ] || continue
  rows=$((rows + 1))
  cat "$WORK/$index/verdict"
  grep -q '^FAIL' "$WORK/$index/verdict" && failures=$((failures + 1))
done
echo "broken data: $rows rows, $failures failed, $(($(date +%s) - total_started)) s"
[ "$rows" -gt 0 ] || exit 1
exit "$failures"
