#!/usr/bin/env bash
# Sets up, builds and runs the application. Until the desktop program lands,
# the application is the engine benchmark on a 24-megapixel photo.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
exec build/bin/engine_bench "$@"
