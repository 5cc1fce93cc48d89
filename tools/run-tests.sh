#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole test suite under a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
bash tools/install-deps.sh

BUILD=${BUILD_DIR:-$ROOT/build/test}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=ON -DQV_WERROR=ON
cmake --build "$BUILD" -j "$(nproc)"

# The leak checker's bookkeeping of dynamic thread-local blocks misreads the
# layout of this glibc once the GL driver is loaded and can crash at exit; the
# blocks stay reachable through the threads' own descriptors without it.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_odr_violation=0:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$ROOT/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$ROOT/tools/ubsan.supp"
# Mesa's software renderer, with no sound card needed.
export LIBGL_ALWAYS_SOFTWARE=1
# Parallel test processes each get a small rasterizer pool instead of one per core.
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

cd "$BUILD"
bash "$ROOT/tools/virtual-display.sh" 1920 1080 \
  ctest --output-on-failure -j "$(nproc)" "$@"
