#!/usr/bin/env bash
# Draws the link graph of the application's layers and programs (no tests,
# benchmarks or engine internals):
#   scripts/layers-graph.sh [BUILD_DIR]   (default: build)
# Writes BUILD_DIR/layers.dot, and BUILD_DIR/layers.svg when Graphviz's `dot`
# is installed. Configures BUILD_DIR if it is not configured yet.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
mkdir -p "$build"
# cmake --graphviz reads its options from the build folder first.
cat > "$build/CMakeGraphVizOptions.cmake" <<'OPTIONS'
set(GRAPHVIZ_GRAPH_NAME "Lumora layers")
set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)
set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)
set(GRAPHVIZ_IGNORE_TARGETS
  ".*_test$" ".*_bench$" "^fuzz_" "^pixwork" "^recording_engine$" "^lumora_test_support$" "^logo_wordmarks$"
  "_resources_[0-9]+$" "^GTest::" "^OpenGL::" "^Wrap" "^Threads::" "^nlohmann_json::"
  "^PkgConfig::(VIPS|LCMS2)$" "^Qt6::(Platform|moc|rcc|Test)$" "^/")
OPTIONS
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -B "$build" --graphviz="$build/layers.dot" > /dev/null
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    --graphviz="$build/layers.dot" > /dev/null
fi
echo "$build/layers.dot"
if command -v dot > /dev/null; then
  dot -Tsvg "$build/layers.dot" -o "$build/layers.svg"
  echo "$build/layers.svg"
fi
