#!/usr/bin/env bash
# Builds the application, its engine and its tests under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-desktop-sanitize/) and runs the desktop
# test suite there: the model, service and widget tests and the soak run.
# Kept apart from scripts/test.sh: on a two-core machine the sanitized build
# and run take about as long as the whole regular test command.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${LUMORA_SANITIZE_BUILD_DIR:-build-desktop-sanitize}
JOBS=${LUMORA_JOBS:-2}

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DLUMORA_SANITIZE=ON -DLUMORA_BUILD_BENCH=OFF
cmake --build "$BUILD" -j"$JOBS"

# libvips and fontconfig keep their caches until the process ends, which the
# leak checker would report; memory errors and undefined behaviour still stop
# the run.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
# The sanitizer's dlopen interceptor hides the test's own run path, so the
# engine library the application opens at run time is found through this.
# The engine lies in a folder of its own, lib/<multiarch>/lumora.
ENGINE_DIR=$(dirname "$(find "$(realpath "$BUILD")/lib" -name libpixwork.so -print -quit)")
export LD_LIBRARY_PATH="$ENGINE_DIR${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
(cd "$BUILD" && ctest -j"$JOBS" -L app -E installed_tree --output-on-failure --timeout 1800)
echo "== desktop tests passed under ASan + UBSan"
