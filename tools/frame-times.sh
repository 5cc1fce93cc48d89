#!/usr/bin/env bash
# Builds the Release demo and plays it through under a virtual display at
# 640x400 and at 1280x720, recording the time of every frame. Prints per part
# the median and 95th-percentile frame time and the share of frames over
# 33 ms; every frame goes to frame-times-<size>.csv in the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
bash tools/install-deps.sh
BUILD=${BUILD_DIR:-$PWD/build/release-frames}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=ON -DQV_BUILD_BENCHMARKS=OFF
cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" --target frametimes data
cd "$BUILD"
export LIBGL_ALWAYS_SOFTWARE=1
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
for size in 640x400 1280x720; do
  bash "$ROOT/tools/virtual-display.sh" 1920 1080 \
    ./tests/frametimes "${size%x*}" "${size#*x}" "frame-times-$size.csv"
  cp log.txt "frame-times-$size.log"
done
