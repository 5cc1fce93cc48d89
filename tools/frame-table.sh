#!/usr/bin/env bash
# Builds the frame benchmarks of every scene part (RelWithDebInfo, no
# sanitizers) and prints one table: part x frame size x beat, with the whole
# frame and each stage the benchmark reports, in ms per frame.
#
# Usage: tools/frame-table.sh [options] [build folder ...]
#   --no-build       use the benchmarks already built
#   --min-time S     seconds each benchmark case runs (default 1)
#   --parts "a b"    only these parts (names of benchmarks/<part>frame.cpp)
#   --sizes "WxH ..."  only these frame sizes (default "640x400 1280x720")
#   --beats "B ..."  only these beats (of whichever part has them)
# With several build folders (for instance one built from the code before a
# change and one after), the same benchmark of each runs in turn, part by
# part, so that both see the same load; the table then gives one row per
# folder. The folders must hold benchmarks/ and the data/ the build lays out.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

build=1
minTime=1
parts="intro preparetofight theskies thesentinel thegun thefight"
sizes="640x400 1280x720"
beats=""
folders=()
while [ $# -gt 0 ]; do
  case "$1" in
    --no-build) build=0 ;;
    --min-time) minTime=$2; shift ;;
    --parts) parts=$2; shift ;;
    --sizes) sizes=$2; shift ;;
    --beats) beats=$2; shift ;;
    -h|--help) sed -n '2,16p' "$0"; exit 0 ;;
    *) folders+=("$1") ;;
  esac
  shift
done
[ ${#folders[@]} -gt 0 ] || folders=("$ROOT/build/bench")

if [ $build = 1 ]; then
  BUILD=${folders[0]}
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=OFF \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
  targets=(data)
  for part in $parts; do targets+=("bench_${part}frame"); done
  cmake --build "$BUILD" -j "${JOBS:-4}" --target "${targets[@]}"
fi

# Only the whole-frame cases at the chosen sizes.
sizeFilter=$(echo "$sizes" | sed -e 's/x/\/h:/g' -e 's/\([0-9]*\/h:[0-9]*\)/w:\1/g' -e 's/ /|/g')
filter="Frame/($sizeFilter)/"
[ -z "$beats" ] || filter="${filter}beat:($(echo $beats | sed 's/ /|/g'))/"

OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
export LIBGL_ALWAYS_SOFTWARE=1
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
for part in $parts; do
  index=0
  for folder in "${folders[@]}"; do
    bench="$folder/benchmarks/bench_${part}frame"
    if [ ! -x "$bench" ]; then
      echo "frame-table: $bench is missing" >&2
      index=$((index + 1))
      continue
    fi
    QV_BUILD_ROOT="$folder" bash "$ROOT/tools/virtual-display.sh" 1920 1080 \
      "$bench" --benchmark_filter="$filter" --benchmark_min_time="$minTime" \
      --benchmark_format=json --benchmark_out="$OUT/$part.$index.json" >/dev/null 2>"$OUT/$part.$index.err" ||
      { echo "frame-table: $part failed in $folder (see below)" >&2; tail -5 "$OUT/$part.$index.err" >&2; }
    index=$((index + 1))
  done
done

python3 - "$OUT" "${#folders[@]}" "${folders[@]}" <<'EOF'
import json, os, re, sys
out, count, folders = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
rows = []
stageNames = []
for name in sorted(os.listdir(out)):
    if not name.endswith('.json'):
        continue
    part, index = name[:-5].rsplit('.', 1)
    try:
        with open(os.path.join(out, name)) as f:
            data = json.load(f)
    except (OSError, ValueError):
        continue
    for b in data.get('benchmarks', []):
        m = re.search(r'/w:(\d+)/h:(\d+)/beat:(\d+)', b['name'])
        if not m or b.get('error_occurred'):
            continue
        stages = {k[:-3]: v for k, v in b.items() if k.endswith('_ms') and isinstance(v, (int, float))}
        stages.pop('frame', None)
        # The ambient occlusion's passes together, next to each of them.
        ao = sum(v for k, v in stages.items() if k.startswith('ssao'))
        if ao:
            stages['ssao (all)'] = ao
        for k in stages:
            if k not in stageNames:
                stageNames.append(k)
        rows.append((part, int(m.group(1)), int(m.group(2)), int(m.group(3)), int(index), b['real_time'], stages))

order = ['update', 'scene', 'gbuffer', 'lights', 'forward', 'timed_stages', 'post', 'ssao (all)']
columns = [s for s in order if s in stageNames] + sorted(s for s in stageNames if s not in order)
short = {'ssao downsample': 'ao down', 'ssao levels': 'ao levels', 'ssao full size': 'ao full',
         'ssao history': 'ao hist', 'ssao (all)': 'ao', 'timed_stages': 'timed'}
heads = ['part', 'size', 'beat'] + (['build'] if count > 1 else []) + ['frame'] + [short.get(c, c) for c in columns]
widths = [max(len(h), 6) for h in heads]
widths[0] = max(widths[0], 15)
widths[1] = 8
print('ms per frame (real time; stages as each benchmark reports them, "-" where it has none)')
if count > 1:
    for i, f in enumerate(folders):
        print('  build %d: %s' % (i, f))
print('  '.join(h.rjust(w) if i > 2 else h.ljust(w) for i, (h, w) in enumerate(zip(heads, widths))))
partOrder = ['intro', 'preparetofight', 'theskies', 'thesentinel', 'thegun', 'thefight']
rows.sort(key=lambda r: (r[1], partOrder.index(r[0]) if r[0] in partOrder else 99, r[0], r[3], r[4]))
for part, w, h, beat, index, frame, stages in rows:
    cells = [part, '%dx%d' % (w, h), str(beat)] + ([str(index)] if count > 1 else []) + ['%.1f' % frame]
    cells += ['%.1f' % stages[c] if c in stages else '-' for c in columns]
    print('  '.join(c.rjust(w) if i > 2 else c.ljust(w) for i, (c, w) in enumerate(zip(cells, widths))))
EOF
