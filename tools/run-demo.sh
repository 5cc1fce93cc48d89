#!/usr/bin/env bash
# Installs what is missing, builds the demo with its data/ and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
BUILD=${BUILD_DIR:-$PWD/build/release}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCHMARKS=OFF
cmake --build "$BUILD" -j "$(nproc)" --target tarsen
cd "$BUILD"
exec ./tarsen
